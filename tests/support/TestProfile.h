#pragma once

#include <QString>
#include <QTemporaryDir>

// A home of its own for one test, in a temporary folder removed with the
// object. Without a program folder the folder itself is the per-user config
// folder (XDG_CONFIG_HOME): the settings store, the key file, the autostart
// entries. With one, the config folder is its "config" folder and the program
// folder (vcl::ProgramDir(), where the portable INI files, the language files
// and the dictionaries live) is the folder itself or its "bin" folder, which
// is created; the real program folder comes back when the object goes.
//
// path() and filePath() are those of the temporary folder.
class TestProfile final
{
public:
    enum class ProgramFolder {
        None,
        Root,
        Bin,
    };

    explicit TestProfile(ProgramFolder programFolder = ProgramFolder::None);
    ~TestProfile();
    TestProfile(const TestProfile &) = delete;
    TestProfile &operator=(const TestProfile &) = delete;

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString path() const { return m_dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return m_dir.filePath(name); }
    [[nodiscard]] QString configDir() const;
    // Empty without a program folder.
    [[nodiscard]] QString programDir() const;

    // Links the build's Firebird client and engine root (QUILLORA_BIN_DIR/fbclient)
    // into the program folder, where the program looks for it.
    void linkFirebirdClient() const;
    // A user-only runtime folder ("run") for the program's second-start socket; its path.
    [[nodiscard]] QString makeRuntimeDir() const;

private:
    QTemporaryDir m_dir;
    ProgramFolder m_programFolder;
};
