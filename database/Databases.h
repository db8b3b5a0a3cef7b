#pragma once

#include <QObject>
#include <QString>

// The data module: the connection to the open diary and everything that
// reaches the database.
class TDatabasesDM final : public QObject
{
    Q_OBJECT

public:
    explicit TDatabasesDM(QObject *parent = nullptr);
    ~TDatabasesDM() override;

    // Opens a diary file named from outside: the command line of a second
    // start or a file handed over by the desktop.
    void OpenDatabaseFile(const QString &path);

Q_SIGNALS:
    void databaseFileRequested(const QString &path);
};

extern TDatabasesDM *DatabasesDM;
