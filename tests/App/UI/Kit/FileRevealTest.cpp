#include "App/UI/Kit/FileReveal.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Support/MainLoopWaits.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/WidgetTest.hpp"

namespace morrowlake {
namespace {

// A file manager on the bus: records each ShowItems call's URIs and startup id.
class FakeFileManager {
public:
    explicit FakeFileManager(const std::string& address)
        : peer_(address, FileReveal::service, FileReveal::objectPath, FileReveal::interface, vtable(), this) {}
    bool ready() const { return peer_.ready(); }
    std::vector<std::vector<std::string>> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    static int showItems(sd_bus_message* call, void* self, sd_bus_error*) {
        char** uris = nullptr;
        if (int rc = sd_bus_message_read_strv(call, &uris); rc < 0) return rc;
        const char* startup = nullptr;
        if (int rc = sd_bus_message_read(call, "s", &startup); rc < 0) return rc;
        std::vector<std::string> shown;
        for (char** uri = uris; uri && *uri; ++uri) {
            shown.emplace_back(*uri);
            free(*uri);
        }
        free(uris);
        shown.emplace_back(std::string("startup=") + startup);
        auto* manager = static_cast<FakeFileManager*>(self);
        {
            std::lock_guard lock(manager->mutex_);
            manager->calls_.push_back(std::move(shown));
        }
        return sd_bus_reply_method_return(call, "");
    }
    static const sd_bus_vtable* vtable() {
        static const sd_bus_vtable table[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ShowItems", "ass", "", &FakeFileManager::showItems, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        return table;
    }

    std::mutex mutex_;
    std::vector<std::vector<std::string>> calls_;
    testing::BusPeer peer_;
};

class FileRevealTest : public testing::WidgetTest {};

TEST_F(FileRevealTest, AsksTheFileManagerToSelectTheFileElseOpensItsFolder) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "reveal-test");
    ASSERT_TRUE(connection.isConnected());
    const std::filesystem::path file = "/tmp/Data Folder/settings.json";
    std::vector<std::filesystem::path> opened;
    auto open = [&opened](const std::filesystem::path& folder) { opened.push_back(folder); };

    {
        FakeFileManager manager(bus.address());
        ASSERT_TRUE(manager.ready());
        FileReveal::reveal(file, connection, open);
        testing::turnUntil([&] { return !manager.calls().empty(); });
        EXPECT_EQ(manager.calls(), (std::vector<std::vector<std::string>>{
                                       {"file:///tmp/Data%20Folder/settings.json", "startup="}}));
        testing::processWidgetEvents();
        EXPECT_TRUE(opened.empty()) << "the file manager answered";
    }

    // Nobody owns the name any more: the call fails and the folder opens instead.
    FileReveal::reveal(file, connection, open);
    testing::turnUntil([&] { return !opened.empty(); });
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{"/tmp/Data Folder"});
    QDBusConnection::disconnectFromBus("reveal-test");

    // No session bus at all: the folder opens at once.
    opened.clear();
    FileReveal::reveal(file, QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"), open);
    EXPECT_EQ(opened, std::vector<std::filesystem::path>{"/tmp/Data Folder"});
    QDBusConnection::disconnectFromBus("no-bus");
}

}  // namespace
}  // namespace morrowlake
