#pragma once

#include <QPixmap>
#include <QWidget>

// The start-up splash: borderless, always on top, centred, one stretched picture.
class TSplashScreenFrm final : public QWidget
{
    Q_OBJECT

public:
    explicit TSplashScreenFrm(QWidget *owner = nullptr);

    static constexpr int DesignWidth = 364;
    static constexpr int DesignHeight = 246;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};

extern TSplashScreenFrm *SplashScreenFrm;

// Hides the splash when it exists: code that shows a message box or a
// dialog during start-up calls it first.
void HideSplashScreen();
