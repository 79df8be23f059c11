#pragma once

#include "controls/host.h"

class QWidget;

// The real desktop: QMessageBox, the event loop, the primary screen.
class QtHost : public Host
{
public:
    explicit QtHost(QWidget *dialogParent = nullptr);
    void setDialogParent(QWidget *parent) { m_parent = parent; }

    int msgBox(const QString &prompt, int style, const QString &title) override;
    void yield() override;
    QString programFolder() const override;
    QSize screenTwips() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    QString dirLookup(const QString &path) const override;

private:
    QWidget *m_parent;
};
