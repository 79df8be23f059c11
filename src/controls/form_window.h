#pragma once

#include <QString>
#include <QWidget>

#include "controls/twips.h"

class QMenu;

namespace tolvex {

class Host;

// A top-level window with the host properties the routines use, sizes and
// positions in twips: caption, outer size and position, client size, window
// state and mouse pointer, popup menus. Raises Activate and Resize.
class FormWindow : public QWidget
{
    Q_OBJECT
public:
    enum WindowStateValue { vbNormal = 0, vbMinimized = 1, vbMaximized = 2 };
    enum MousePointerValue { vbDefault = 0, vbHourglass = 11 };

    explicit FormWindow(Host &host, QWidget *parent = nullptr);
    ~FormWindow() override;

    Host &host() const { return m_host; }
    const Twips &twips() const { return m_twips; }

    void setCaption(const QString &caption);   // through Host::showCaption
    // The caption `head` followed by `tail`, joined only if it is shown.
    void setCaption(const QString &head, const QString &tail);

    // Outer size and position (frame included), twips. Top and Left are read
    // only by the tests of the centring, in the unit it sets them in.
    int Height() const;
    int Width() const;
    int Top() const;
    int Left() const;
    void setHeight(int twips);
    void setWidth(int twips);
    void setTop(double twips);
    void setLeft(double twips);
    // Client area, twips.
    int ScaleHeight() const;
    int ScaleWidth() const;
    // Sets the client area (used for the design size).
    void setClientSize(int widthTwips, int heightTwips);

    int WindowState() const;

    void setMousePointer(int pointer);

    // Opens the menu as a popup at the mouse position; does not block.
    void PopupMenu(QMenu *menu);

protected:
    virtual void Form_Activate() {}
    virtual void Form_Resize() {}

    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSize frameExtra() const;
    // Runs Form_Resize; a resize it causes itself runs it once more after it
    // returns instead of inside it.
    void raiseResize();

    Host &m_host;
    Twips m_twips;
    bool m_inResize = false;
    bool m_resizeAgain = false;
    bool m_inActivate = false;
    bool m_activateOnShow = false;   // the next activation is the window's own
};

}   // namespace tolvex
