#include "main/for_bds.h"

#include <QCloseEvent>
#include <QMenu>
#include <QPalette>

#include "browser/field_search.h"
#include "controls/host.h"
#include "controls/image_list.h"
#include "controls/list_view.h"
#include "controls/menu_array.h"

namespace tolvex {

namespace {
// Design sizes and positions, twips.
constexpr int DesignClientWidth = 3810;
constexpr int DesignClientHeight = 1290;
}   // namespace

ForBds::ForBds(Host &host, QWidget *parent) : FormWindow(host, parent)
{
    setCaption(QStringLiteral("Bases de Datos de Tolvex 30"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowIcon(tolvex::ImageList::programIcon());
    QPalette grey = palette();
    grey.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(grey);
    setAutoFillBackground(true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSizeF(8.25);
    setFont(tahoma);
    setClientSize(DesignClientWidth, DesignClientHeight);
    buildControls();
}

// The field search goes with the members, before the window's children:
// its dialog and idle work read the structure cache. (On Windows a timer of
// no interval fires from the posted events, which taking a widget down may
// send.)
ForBds::~ForBds() = default;

void ForBds::buildControls()
{
    Tw1 = new tolvex::TreeView(twips(), this);
    Tw1->setTop(0);
    Tw1->setLeft(0);
    Tw1->setWidth(2775);
    Tw1->setHeight(1245);
    Tw1->setToolTip(QStringLiteral("Bases de Datos"));
    Tw1->setAccessibleName(QStringLiteral("Bases de Datos"));
    // The header is hidden, but screen readers still list its column.
    Tw1->setHeaderLabel(Tw1->accessibleName());
    Tw1->hide();

    Lw1 = new tolvex::ListView(twips(), this);
    Lw1->setTop(0);
    Lw1->setLeft(2760);
    Lw1->setWidth(1020);
    Lw1->setHeight(1245);
    Lw1->setToolTip(QStringLiteral("Campos"));
    Lw1->setAccessibleNames(QStringLiteral("Campos"));
    Lw1->setVisible(false);

    Mnu00 = new QMenu(QStringLiteral("&Vista"), this);
    Mnu00->setAccessibleName(QStringLiteral("Vista"));
    MnuVis = new tolvex::MenuArray(Mnu00, this);
    MnuVis->add(QStringLiteral("Iconos Grandes"));
    MnuVis->add(QStringLiteral("Iconos Pequeños"));
    MnuVis->add(QStringLiteral("Lista"));
    MnuVis->add(QStringLiteral("Detalle"));

    connect(Tw1, &tolvex::TreeView::NodeClick, this, &ForBds::Tw1_NodeClick);
    connect(Tw1, &tolvex::TreeView::Expand, this, &ForBds::Tw1_Expand);
    connect(Tw1, &tolvex::TreeView::Collapse, this, &ForBds::Tw1_Collapse);
    connect(Lw1, &tolvex::ListView::MouseDown, this, &ForBds::Lw1_MouseDown);
    connect(Lw1, &tolvex::ListView::MenuKey, this, &ForBds::Lw1_MenuKey);
    connect(MnuVis, &tolvex::MenuArray::Click, this, &ForBds::MnuVis_Click);

    m_fieldSearch = std::make_unique<FieldSearch>(*this);
}

bool ForBds::yieldToEvents()
{
    host().yield();
    return !m_closing;
}

void ForBds::closeEvent(QCloseEvent *event)
{
    // A load that is yielding notices this at its next yield and leaves,
    // releasing what it opened; the window itself lives on until the
    // event loop returns.
    m_closing = true;
    event->accept();
}

}   // namespace tolvex
