#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

// The notice that something the program needs is not on this computer: the
// companion program Plennic (program mode), or a media element that voice and
// video notes are made or played with (codec mode). It names what is missing,
// links the page it comes from and stays open while the link is followed.
class TProgramFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TProgramFrm(QWidget *parent = nullptr);
    ~TProgramFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    // The codec mode's texts.
    void SetNoticeTexts();
    void Label2Click();

    // Program mode: the missing program; codec mode: this program's name.
    QString ProgramName;
    // Codec mode: the missing element's name.
    QString CodecName;
    // Codec mode: the Debian package that holds it; empty when not known.
    QString PackageName;
    QString DownloadAddress;
    bool CodecMode = false;

    QLabel *pictureLabel;
    QLabel *messageLabel;
    QLabel *linkLabel;
    QLabel *hintLabel;
    QPushButton *okButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setLinkColor(bool hovered);
    void fitTexts();
    bool m_setMessageShowing = false;
};

extern TProgramFrm *ProgramFrm;

// The page of a Debian package, for the codec notice's link.
[[nodiscard]] QString DebianPackagePage(const QString &package);

// Shows the notice modally, centred over `over` when it is visible, else on
// the screen. Program mode when codecName is empty.
void ShowProgramNotice(QWidget *over, const QString &programName, const QString &downloadAddress,
                       const QString &codecName = QString(), const QString &packageName = QString());
