/*
 * Tests where the program keeps its settings and finds its skin, on a temporary tree laid out like
 * an installation with the executable in prefix/bin. A program directory holding a skin folder or
 * its settings file counts as portable and keeps its settings beside itself when writable.
 * Otherwise settings go under the user's configuration folder, in a subfolder per language.
 * EnvScope swaps environment variables for one scope, and each test removes its tree afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/model/DeviceContext.h"
#include "core/model/ProfileFile.h"
#include "core/model/ProgramPaths.h"
#include "core/model/Settings.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back.
class EnvScope {
public:
    // The old value is copied before the change, so restoring does not depend on the pointer
    // getenv returned.
    EnvScope(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvScope() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // The name is held as given, so it must outlive the scope; callers pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Creates missing parent directories first, so shipped files can be placed under share before that
// folder exists.
void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An installed tree: prefix/bin (the program directory) and prefix/share/zorva-record.
class ProgramPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zorva-paths-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        bin_ = root_ / "prefix" / "bin";
        fs::create_directories(bin_);
        // share_ is only computed from the program directory, not created; tests make its contents
        // when they need an installed file or skin.
        share_ = fs::weakly_canonical(fs::path(InstalledDataDirectory(Bin())));
    }
    void TearDown() override {
        // The read-only test removes write permission from bin_. Giving it back lets remove_all
        // delete its contents.
        fs::permissions(bin_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root_);
    }
    // Program directories are passed with a trailing slash, so file names can be appended
    // directly.
    std::string Bin() const { return bin_.string() + "/"; }

    fs::path root_, bin_, share_;
};

TEST_F(ProgramPathsTest, SettingsStayBesideAWritablePortableProgram) {
    const EnvScope config("XDG_CONFIG_HOME", (root_ / "config").string());
    // A folder with neither skin nor settings is an installed bin/, not a portable program.
    EXPECT_EQ(ChooseSettingsDirectory(Bin(), "en"), (root_ / "config").string() + "/zorva-record/en/");
    fs::create_directories(bin_ / kDefaultSkinFolder);
    EXPECT_EQ(ChooseSettingsDirectory(Bin(), "en"), Bin());
    fs::remove_all(bin_ / kDefaultSkinFolder);
    Write(bin_ / kSettingsFileName, "[System]\n");
    EXPECT_EQ(ChooseSettingsDirectory(Bin(), "zh"), Bin());
}

TEST_F(ProgramPathsTest, ReadOnlyPortableProgramKeepsItsSettingsUnderTheUsersConfig) {
    // root bypasses permission bits, so the read-only case cannot be produced.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
    fs::create_directories(bin_ / kDefaultSkinFolder);
    Write(bin_ / kSettingsFileName, "[Main_Info]\nMain_Bk_Color=1,2,3\n");
    fs::permissions(bin_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const EnvScope config("XDG_CONFIG_HOME", (root_ / "config").string());
    // The folder counts as portable but cannot be written, so its settings move to the config
    // folder for the zh language.
    EXPECT_EQ(ChooseSettingsDirectory(Bin(), "zh"), (root_ / "config").string() + "/zorva-record/zh/");
    // Its own file is what it reads until the user's copy exists.
    EXPECT_EQ(FindSettingsTemplate(Bin()), Bin() + kSettingsFileName);
}

TEST_F(ProgramPathsTest, ConfigFolderFollowsXdgConfigHomeElseHome) {
    const EnvScope home("HOME", (root_ / "home").string());
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    // A trailing slash is not doubled, and an unset, empty or relative value falls back to
    // HOME/.config.
    const Case cases[] = {
        {(root_ / "xdg").string(), (root_ / "xdg").string() + "/zorva-record/en/"},
        {(root_ / "xdg").string() + "/", (root_ / "xdg").string() + "/zorva-record/en/"},
        {std::nullopt, (root_ / "home").string() + "/.config/zorva-record/en/"},
        {std::string(), (root_ / "home").string() + "/.config/zorva-record/en/"},
        // A relative value is not allowed by the base directory rules and is ignored.
        {std::string("relative/config"), (root_ / "home").string() + "/.config/zorva-record/en/"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case's value is undone before the next, and HOME's
        // scope outlives them all.
        const EnvScope config("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(ChooseSettingsDirectory(Bin(), "en"), c.expected) << c.xdg.value_or("(unset)");
    }
}

TEST_F(ProgramPathsTest, InstalledProgramFindsItsSkinUnderShare) {
    EXPECT_EQ(ResolveSkinFolder(Bin(), "SkinConfig"), "SkinConfig");  // found nowhere: unchanged
    fs::create_directories(share_ / "SkinConfig");
    // The installed skin comes back as a path that, appended to the program directory, reaches the
    // share folder.
    const std::string resolved = ResolveSkinFolder(Bin(), "SkinConfig");
    EXPECT_NE(resolved, "SkinConfig");
    EXPECT_TRUE(fs::is_directory(Bin() + resolved)) << resolved;
    EXPECT_EQ(fs::weakly_canonical(Bin() + resolved), share_ / "SkinConfig");
    // A skin beside the executable wins over the installed one.
    fs::create_directories(bin_ / "SkinConfig");
    EXPECT_EQ(ResolveSkinFolder(Bin(), "SkinConfig"), "SkinConfig");
}

TEST_F(ProgramPathsTest, FirstStartReadsShippedDefaultsAndFirstWriteKeepsThem) {
    const EnvScope config("XDG_CONFIG_HOME", (root_ / "config").string());
    Write(share_ / kDefaultSettingsFileName,
          "[Main_Info]\nMain_Bk_Color=233,237,242\n[System]\nSystem_Auto_Search=0\n");
    fs::create_directories(share_ / "SkinConfig");
    DeviceContext context;
    context.programDirectory = Bin();
    LoadProgramSettings(context, "en");
    const std::string own = (root_ / "config").string() + "/zorva-record/en/" + kSettingsFileName;
    // The color text red,green,blue is packed as red + 256*green + 65536*blue.
    EXPECT_EQ(context.mainBkColor, 233u + 256u * 237u + 65536u * 242u);
    EXPECT_TRUE(fs::is_directory(Bin() + context.skinFolder));
    EXPECT_FALSE(fs::exists(own)) << "nothing is written by reading";

    context.portNumber = 7;
    // Preparing the user's file brings the shipped defaults into it, which is why Main_Bk_Color
    // reads back after only the port was written.
    EXPECT_EQ(PrepareSettingsFile(context), own);
    ASSERT_TRUE(WriteProfileInt(own, kSectionComParameter, kKeyComPort, context.portNumber));
    EXPECT_EQ(ReadProfileString(own, kSectionMainInfo, kKeyMainBkColor, ""), "233,237,242");
    EXPECT_EQ(ReadProfileInt(own, kSectionComParameter, kKeyComPort, 0), 7);

    // From now on the user's file is read, and the shipped one no longer matters.
    Write(share_ / kDefaultSettingsFileName, "[Main_Info]\nMain_Bk_Color=9,9,9\n");
    DeviceContext again;
    again.programDirectory = Bin();
    LoadProgramSettings(again, "en");
    EXPECT_EQ(again.portNumber, 7);
    EXPECT_EQ(again.mainBkColor, 233u + 256u * 237u + 65536u * 242u);
}

}  // namespace
