#include "main/for_bds.h"

#include <QMenu>

#include "controls/list_view.h"
#include "controls/menu_array.h"
#include "controls/step_runner.h"

namespace tolvex {

void ForBds::Lw1_MouseDown(int button, int /*shift*/, float /*x*/, float /*y*/)
{
    if (button == 2)
        PopupMenu(Mnu00);
}

// The same menu from the keyboard, at the list's current item; like the
// right click, only over a list that shows.
void ForBds::Lw1_MenuKey(QPoint at)
{
    if (Lw1->Visible())
        Mnu00->popup(at);
}

// Applies the chosen view mode and checks its item alone. A statement that
// fails is passed over without a message.
void ForBds::MnuVis_Click(int index)
{
    tolvex::SilentSteps s;
    s.step([&] { Lw1->setView(index); });
    for (int i = 0; i < MnuVis->Count(); ++i)
        s.step([&] { MnuVis->setChecked(i, false); });
    s.step([&] { MnuVis->setChecked(index, true); });
}

}   // namespace tolvex
