/*
 * Checks start-up helpers: version and title text, the folders the program finds through XDG
 * variables, HOME and its own location, and the per-title instance lock. EnvGuard sets an
 * environment variable for one scope and restores its earlier state afterwards, so each test
 * leaves the environment as it found it. TempFolder paths end in a slash, which is why some tests
 * chop one character before using them as HOME or as a runtime folder.
 */
#include "core/instance_lock.h"
#include "core/platform_paths.h"
#include "core/product.h"
#include "tests/support/temp_folder.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Points an environment variable elsewhere for the life of the guard.
class EnvGuard
{
public:
    // Both the old value and whether it was set are kept, since on restore an unset variable must
    // stay unset rather than become empty.
    EnvGuard(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is stored, so the name must outlive the guard; the tests pass string
    // literals.
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

} // namespace

TEST(StartUp, VersionText)
{
    struct Case
    {
        int code;
        const char* text;
    };
    // Each code splits into hundreds, tens and units, and a zero unit is left out: 161 gives
    // 1.6.1, while 160 gives 1.6.
    const Case cases[] = {{160, "1.6"}, {161, "1.6.1"}, {100, "1.0"}, {105, "1.0.5"}, {210, "2.1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(FormatVersion(c.code), c.text);
    }
    EXPECT_EQ(ProductTitle(), "Tarnwick Pixelwright 1.6");
    EXPECT_EQ(ProductTitle("X", 161), "X 1.6.1");
}

TEST(StartUp, ConfigFolderIsCreatedLevelByLevel)
{
    const TempFolder temp;
    const EnvGuard config("XDG_CONFIG_HOME", temp.path().toUtf8());
    EXPECT_EQ(SpecialFolderPath(SpecialFolder::ApplicationData), temp.path());
    // Each missing level under the configuration folder is created, and the returned path ends in
    // a slash.
    const QString folder = ConfigFolder("Tarnwick", "pixwright");
    EXPECT_EQ(folder, temp.path() + "Tarnwick/pixwright/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST(StartUp, ConfigFolderKeepsAFileOfTheSameName)
{
    const TempFolder temp;
    const EnvGuard config("XDG_CONFIG_HOME", temp.path().toUtf8());
    // A plain file takes the first level's name; the call still returns the expected path, and the
    // file keeps its contents.
    temp.write("Tarnwick", "not a folder");
    EXPECT_EQ(ConfigFolder("Tarnwick", "pixwright"), temp.path() + "Tarnwick/pixwright/");
    EXPECT_TRUE(QFileInfo(temp.file("Tarnwick")).isFile());
    EXPECT_EQ(ReadFileBytes(temp.file("Tarnwick")), "not a folder");
}

TEST(StartUp, ConfigFolderWithoutXdgFallsBackToHome)
{
    const TempFolder temp;
    // An empty XDG_CONFIG_HOME counts as unset, so HOME plus .config is used instead.
    const EnvGuard config("XDG_CONFIG_HOME", "");
    const EnvGuard home("HOME", temp.path().chopped(1).toUtf8());
    EXPECT_EQ(ConfigFolder("Tarnwick", "pixwright"), temp.path() + ".config/Tarnwick/pixwright/");
}

TEST(StartUp, OneInstancePerTitle)
{
    const TempFolder temp;
    const EnvGuard runtime("XDG_RUNTIME_DIR", temp.path().chopped(1).toUtf8());
    {
        const InstanceLock first("Tarnwick Pixelwright 1.6");
        EXPECT_FALSE(first.heldElsewhere());
        // A second lock on the same title, even within this process, reports the lock as held; a
        // different title text gets a lock of its own.
        const InstanceLock second("Tarnwick Pixelwright 1.6");
        EXPECT_TRUE(second.heldElsewhere());
        const InstanceLock otherVersion("Tarnwick Pixelwright 1.6.1");
        EXPECT_FALSE(otherVersion.heldElsewhere());
    }
    // Released with its holder: the lock file left behind does not block.
    const InstanceLock again("Tarnwick Pixelwright 1.6");
    EXPECT_FALSE(again.heldElsewhere());
    EXPECT_TRUE(QFileInfo::exists(InstanceLock::LockPath("Tarnwick Pixelwright 1.6")));
}

TEST(StartUp, LockWithoutRuntimeFolderUsesTmpWithTheUserId)
{
    const EnvGuard runtime("XDG_RUNTIME_DIR", "");
    const QString path = InstanceLock::LockPath("Tarnwick Pixelwright 1.6");
    // With no runtime folder, the lock path lies under /tmp and starts with the title followed by
    // a dot.
    EXPECT_TRUE(path.startsWith("/tmp/Tarnwick Pixelwright 1.6.")) << path.toStdString();
}

TEST(StartUp, ProgramDataIsFoundBesideTheProgramThenUnderShare)
{
    // A build folder (data/ beside the program) and an install prefix (bin/ and share/).
    const TempFolder temp;
    temp.makeFolder("build/data/themes");
    temp.makeFolder("prefix/bin");
    temp.makeFolder("prefix/share/pixwright/themes");
    temp.makeFolder("bare/bin");
    // The program folder, with or without a trailing slash, is searched first for data/ beside it,
    // then for share/pixwright under its parent. If neither exists, the result is an empty string.
    EXPECT_EQ(FindProgramData("themes", temp.file("build/")), temp.file("build/data/themes/"));
    EXPECT_EQ(FindProgramData("themes", temp.file("prefix/bin")), temp.file("prefix/share/pixwright/themes/"));
    EXPECT_EQ(FindProgramData("themes", temp.file("bare/bin/")), QString());
    // The candidates are listed in search order whether they exist or not; prefix/bin/data was
    // never created.
    EXPECT_EQ(ProgramDataFolders(temp.file("prefix/bin/")),
        QStringList({temp.file("prefix/bin/data/"), temp.file("prefix/share/pixwright/")}));
}

TEST(StartUp, ProgramModuleIsFoundBesideTheProgramThenUnderLib)
{
    // A build folder (the module beside the program), an install prefix (bin/ and
    // lib/pixwright/modules/), a prefix that has both (the one beside wins), a folder of the module's
    // name (not a module) and a program without its module.
    const TempFolder temp;
    temp.write("build/pixwright-gui.so", "x");
    temp.makeFolder("prefix/bin");
    temp.write("prefix/lib/pixwright/modules/pixwright-gui.so", "x");
    temp.write("both/bin/pixwright-gui.so", "x");
    temp.write("both/lib/pixwright/modules/pixwright-gui.so", "x");
    // A folder with the module's name must not be taken for the module.
    temp.makeFolder("folder/bin/pixwright-gui.so");
    temp.makeFolder("bare/bin");
    struct Case
    {
        const char* programFolder;
        const char* found; // relative to the temporary folder; empty: none
    };
    const Case cases[] = {
        {"build/", "build/pixwright-gui.so"},
        {"prefix/bin", "prefix/lib/pixwright/modules/pixwright-gui.so"},
        {"both/bin/", "both/bin/pixwright-gui.so"},
        {"folder/bin/", ""},
        {"bare/bin/", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.programFolder);
        // An empty found text means no module is expected, so the lookup must return a null
        // QString.
        const QString expected = *c.found ? temp.file(c.found) : QString();
        EXPECT_EQ(FindProgramModule("pixwright-gui.so", temp.file(c.programFolder)), expected);
    }
}

TEST(StartUp, UserDataFolderFollowsXdgThenHome)
{
    const TempFolder temp;
    {
        const EnvGuard data("XDG_DATA_HOME", temp.file("data").toUtf8());
        EXPECT_EQ(UserDataFolder(), temp.file("data/pixwright/"));
    }
    // A relative XDG_DATA_HOME is ignored, and HOME plus .local/share is used instead.
    const EnvGuard data("XDG_DATA_HOME", "relative/is/ignored");
    const EnvGuard home("HOME", temp.path().chopped(1).toUtf8());
    EXPECT_EQ(UserDataFolder(), temp.path() + ".local/share/pixwright/");
}
