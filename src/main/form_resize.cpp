#include "main/for_bds.h"

#include "controls/host.h"
#include "controls/list_view.h"
#include "controls/step_runner.h"

namespace tolvex {

// Tree and list fill the client height, the list takes the width the tree
// leaves, and a normal window goes back to the centre of the screen.
void ForBds::Form_Resize()
{
    tolvex::StepRunner s(host(), QStringLiteral("Ocurrió un error: "), Resp);
    s.run([&] {
        if (s.test([&] { return WindowState() == vbMinimized; }))
            s.leave();
        s.step([&] { Tw1->setHeight(ScaleHeight()); });
        s.step([&] { Lw1->setHeight(ScaleHeight()); });
        s.step([&] { Lw1->setTop(0); });
        s.step([&] { Tw1->setTop(0); });
        s.step([&] { Lw1->setWidth(ScaleWidth() - Tw1->Width()); });
        if (s.test([&] { return WindowState() == vbNormal; })) {
            const QSize screen = host().screenTwips();
            s.step([&] { setTop(float((screen.height() - Height()) / 2.0)); });
            s.step([&] { setLeft(float((screen.width() - Width()) / 2.0)); });
        }
    });
}

}   // namespace tolvex
