// Writes the old-format fixtures into the folder given as the argument
// (platform/jet/tests/data through the target old_fixtures).

#include "OldFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // The program's own name counts as the first argument, so one folder makes a size of 2.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: make_old_fixtures FOLDER\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    std::vector<jettest::DamagedFixture> files;
    // All files are built in memory before the first is opened, so a failure while building leaves
    // the folder untouched.
    for (const jettest::OldFixture &fixture : jettest::OldFixtures())
        files.push_back({fixture.fileName, fixture.bytes()});
    for (jettest::DamagedFixture &damaged : jettest::DamagedFixtures())
        files.push_back(std::move(damaged));
    for (const jettest::DamagedFixture &file : files) {
        QSaveFile out(folder.filePath(file.fileName));
        // QSaveFile replaces the target at commit(), so a failed write keeps the old fixture,
        // while files committed earlier in the loop stay replaced.
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size() || !out.commit()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s\n", qPrintable(out.fileName()));
    }
    return 0;
}
