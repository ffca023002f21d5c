#include "App/UI/Kit/FileReveal.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "App/UI/Kit/Pasteboard.hpp"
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

TEST_F(FileRevealTest, AsksTheFileManagerToSelectTheFileElseSaysWhereItIs) {
    testing::PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "no private bus";
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "reveal-test");
    ASSERT_TRUE(connection.isConnected());
    const std::filesystem::path file = "/tmp/Data Folder/settings.json";
    std::vector<std::filesystem::path> unanswered;
    auto note = [&unanswered](const std::filesystem::path& shown) { unanswered.push_back(shown); };

    {
        FakeFileManager manager(bus.address());
        ASSERT_TRUE(manager.ready());
        FileReveal::reveal(file, connection, note);
        testing::turnUntil([&] { return !manager.calls().empty(); });
        EXPECT_EQ(manager.calls(), (std::vector<std::vector<std::string>>{
                                       {"file:///tmp/Data%20Folder/settings.json", "startup="}}));
        testing::processWidgetEvents();
        EXPECT_TRUE(unanswered.empty()) << "the file manager answered";
    }

    // Nobody owns the name any more: the call fails and the file is said instead.
    FileReveal::reveal(file, connection, note);
    testing::turnUntil([&] { return !unanswered.empty(); });
    EXPECT_EQ(unanswered, std::vector<std::filesystem::path>{file});
    QDBusConnection::disconnectFromBus("reveal-test");

    // No session bus at all: at once.
    unanswered.clear();
    FileReveal::reveal(file, QDBusConnection::connectToBus("unix:path=/nonexistent/bus", "no-bus"), note);
    EXPECT_EQ(unanswered, std::vector<std::filesystem::path>{file});
    QDBusConnection::disconnectFromBus("no-bus");
}

TEST_F(FileRevealTest, TheNoteSaysWhereTheFileIsAndCopiesItsPath) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    testing::processWidgetEvents();
    const std::filesystem::path file = "/tmp/Data Folder/settings.json";
    QMessageBox* note = FileReveal::showWhere(file, &window);
    testing::processWidgetEvents();
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->parentWidget(), &window);
    EXPECT_EQ(note->informativeText(), "/tmp/Data Folder/settings.json");
    QPointer<QMessageBox> held(note);
    auto* copy = note->findChild<QPushButton*>("file-reveal-copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->text(), "Copy path");
    Pasteboard::copy("something else");
    copy->click();
    testing::processWidgetEvents();
    EXPECT_EQ(Pasteboard::text(), "/tmp/Data Folder/settings.json");
    EXPECT_FALSE(held) << "the note goes once answered";
}

}  // namespace
}  // namespace morrowlake
