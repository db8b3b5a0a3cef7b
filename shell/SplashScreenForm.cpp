#include "shell/SplashScreenForm.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

TSplashScreenFrm *SplashScreenFrm = nullptr;

TSplashScreenFrm::TSplashScreenFrm(QWidget *owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_picture(QStringLiteral(":/quillora/splash.png"))
{
    setObjectName(QStringLiteral("SplashScreenFrm"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // No minimum size, so that start-up can shrink the window to nothing.
    setMinimumSize(0, 0);
    resize(DesignWidth, DesignHeight);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashScreenFrm::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(rect(), m_picture);
}

void HideSplashScreen()
{
    if (SplashScreenFrm)
        SplashScreenFrm->hide();
}
