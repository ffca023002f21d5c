#include "Platform/Linux/Host/HostInfo.hpp"

#include "Support/TemporaryDirectory.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace morrowlake {
namespace {

namespace host = platform::host;

TEST(HostInfoTest, ReadsAssignmentsAsTheShellWould) {
    struct Case {
        const char* text;
        std::optional<std::string> value;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Fedora Linux 39'\n", "Fedora Linux 39"},
        {"PRETTY_NAME=Arch\n", "Arch"},
        {"PRETTY_NAME=\"say \\\"hi\\\" \\\\ \\$x\"\n", "say \"hi\" \\ $x"},
        {"PRETTY_NAME='no \\escapes'\n", "no \\escapes"},
        {"  PRETTY_NAME = \"spaced\"  \r\n", "spaced"},
        {"# PRETTY_NAME=\"comment\"\nNAME=x\n", std::nullopt},
        {"PRETTY_NAME=\"first\"\nPRETTY_NAME=\"last\"\n", "last"},
        {"PRETTY_NAMES=\"other key\"\n", std::nullopt},
        {"PRETTY_NAME=bare # trailing comment\n", "bare"},
        {"PRETTY_NAME=\n", ""},
        {"PRETTY_NAME=\"unterminated\n", "unterminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(host::assignmentValue(c.text, "PRETTY_NAME"), c.value);
    }
}

TEST(HostInfoTest, NamesComeFromTheirFilesInOrder) {
    testing::TemporaryDirectory folder;
    testing::writeFile(folder / "machine-info", "ICON_NAME=computer-laptop\nPRETTY_HOSTNAME=\"Ana’s Laptop\"\n");
    EXPECT_EQ(host::prettyHostName(folder / "machine-info"), "Ana’s Laptop");
    testing::writeFile(folder / "blank-info", "PRETTY_HOSTNAME=\"  \"\n");
    EXPECT_EQ(host::prettyHostName(folder / "blank-info"), std::nullopt);
    EXPECT_EQ(host::prettyHostName(folder / "missing"), std::nullopt);

    // The first os-release that exists decides, even without the key.
    testing::writeFile(folder / "os-release", "NAME=Debian\n");
    testing::writeFile(folder / "usr-os-release", "PRETTY_NAME=\"Other\"\n");
    EXPECT_EQ(host::osPrettyName({folder / "missing", folder / "usr-os-release"}), "Other");
    EXPECT_EQ(host::osPrettyName({folder / "os-release", folder / "usr-os-release"}), std::nullopt);
    EXPECT_EQ(host::osPrettyName({folder / "missing"}), std::nullopt);

    char buffer[256] = {};
    ASSERT_EQ(gethostname(buffer, sizeof buffer - 1), 0);
    EXPECT_EQ(host::hostName(), std::string(buffer));
}

TEST(HostInfoTest, ModelIsTheFirmwareNameElseTheDeviceTree) {
    testing::TemporaryDirectory folder;
    testing::writeFile(folder / "product_name", "ThinkPad X1 Carbon Gen 11\n");
    testing::writeFile(folder / "model", std::string("Raspberry Pi 4 Model B Rev 1.4\0junk", 36));
    testing::writeFile(folder / "blank", "\n");
    testing::writeFile(folder / "invalid", "Model \xFF\n");
    EXPECT_EQ(host::hardwareModel(folder / "product_name", folder / "model"), "ThinkPad X1 Carbon Gen 11");
    EXPECT_EQ(host::hardwareModel(folder / "missing", folder / "model"), "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_EQ(host::hardwareModel(folder / "blank", folder / "model"), "Raspberry Pi 4 Model B Rev 1.4");
    EXPECT_EQ(host::hardwareModel(folder / "missing", folder / "missing"), std::nullopt);
    EXPECT_EQ(host::hardwareModel(folder / "invalid", folder / "missing"), "Model \xEF\xBF\xBD");
}

TEST(HostInfoTest, MachineFiguresArePlausible) {
    testing::TemporaryDirectory folder;
    EXPECT_GE(host::onlineProcessors(), 1);
    EXPECT_GT(host::physicalMemoryBytes(), 0u);
    std::optional<int64_t> free = host::availableBytes(folder.path());
    ASSERT_TRUE(free.has_value());
    EXPECT_GE(*free, 0);
    EXPECT_EQ(host::availableBytes(folder / "missing"), std::nullopt);
    EXPECT_TRUE(host::kernelRelease().has_value());
}

}  // namespace
}  // namespace morrowlake
