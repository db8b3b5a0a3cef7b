#pragma once

#include "platform/fb/Fb.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

namespace fbtest {

// Points the client at the build's Firebird root (QUILLORA_BIN_DIR/fbclient)
// with a lock folder of this process and checks that the engine works.
// Returns what is missing, or nothing.
[[nodiscard]] QString configureClient();
[[nodiscard]] bool inCi();
[[nodiscard]] QString lockDir();

// A folder of its own for each database a test creates.
class TempDatabase final
{
public:
    TempDatabase();
    [[nodiscard]] QString path() const { return m_dir.filePath(QStringLiteral("test.qlrn")); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] fb::ConnectionParams params() const;

private:
    QTemporaryDir m_dir;
};

} // namespace fbtest

// In CI a missing engine fails the test; elsewhere it skips.
#define FBTEST_REQUIRE_ENGINE() \
    do { \
        const QString problem_ = fbtest::configureClient(); \
        if (!problem_.isEmpty()) { \
            if (fbtest::inCi()) \
                QFAIL(qPrintable(problem_)); \
            QSKIP(qPrintable(problem_)); \
        } \
    } while (false)
