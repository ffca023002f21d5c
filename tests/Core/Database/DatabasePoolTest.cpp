#include "Core/Database/DatabasePool.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "Core/Database/Database.hpp"
#include "Core/Database/DatabaseError.hpp"
#include "Support/TemporaryDirectory.hpp"

namespace morrowlake {
namespace {

int64_t count(Connection& c) { return c.value<int64_t>("SELECT count(*) FROM collector_state").value_or(-1); }

void put(Connection& c, const std::string& key) {
    c.execute("INSERT INTO collector_state (key, value) VALUES (?, 'v')", {key});
}

class DatabasePoolTest : public ::testing::Test {
protected:
    void SetUp() override { db = Database::open(folder / "morrowlake.sqlite", key); }

    testing::TemporaryDirectory folder;
    DatabaseKey key = DatabaseKey::random();
    std::shared_ptr<Database> db;
};

TEST_F(DatabasePoolTest, AReadRunsBesideAnOpenWriteAndThenSeesItsCommit) {
    std::promise<void> inside, release;
    std::thread writer([&] {
        db->write([&](Connection& c) {
            put(c, "a");
            inside.set_value();
            release.get_future().wait();
        });
    });
    inside.get_future().wait();
    // The write holds its transaction open: a read is not blocked and sees the state before it.
    EXPECT_EQ(db->read(count), 0);
    release.set_value();
    writer.join();
    EXPECT_EQ(db->read(count), 1);

    // A read keeps one snapshot even when a write commits in the middle of it.
    db->read([&](Connection& c) {
        EXPECT_EQ(count(c), 1);
        std::thread([&] { db->write([](Connection& w) { put(w, "b"); }); }).join();
        EXPECT_EQ(count(c), 1);
        EXPECT_EQ(db->read(count), 1);  // a nested read shares the snapshot
    });
    EXPECT_EQ(db->read(count), 2);
}

TEST_F(DatabasePoolTest, AFailedWriteRollsBackAndRethrowsTheSameError) {
    EXPECT_THROW(db->write([](Connection& c) {
        put(c, "a");
        throw std::out_of_range("stop");
    }),
                 std::out_of_range);
    try {
        db->write([](Connection& c) {
            put(c, "b");
            put(c, "b");  // primary key clash
        });
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    EXPECT_EQ(db->read(count), 0);
    // The writer is usable again and results come back.
    EXPECT_EQ(db->write([](Connection& c) {
        put(c, "c");
        return count(c);
    }),
              1);
}

TEST_F(DatabasePoolTest, AWriteInsideAWriteThrowsInsteadOfWaitingForItself) {
    db->write([&](Connection& c) {
        put(c, "outer");
        for (int variant = 0; variant < 2; ++variant) {
            try {
                if (variant == 0) {
                    db->write([](Connection& inner) { put(inner, "inner"); });
                } else {
                    db->writeWithoutTransaction([](Connection& inner) { put(inner, "inner"); });
                }
                ADD_FAILURE() << "nested write ran";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.code(), SQLITE_MISUSE);
                EXPECT_NE(std::string(error.what()).find("inside another write"), std::string::npos);
            }
        }
    });
    EXPECT_EQ(db->read(count), 1);  // the outer write still committed
}

TEST_F(DatabasePoolTest, ManyThreadsShareAFewReaders) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                if (t % 3 == 0) {
                    db->write([&](Connection& c) { put(c, std::to_string(t) + "." + std::to_string(i)); });
                } else if (db->read(count) < 0) {
                    ++wrong;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(db->read(count), 4 * 20);
}

TEST_F(DatabasePoolTest, ASingleConnectionServesReadsAndWritesInsideEachOther) {
    auto pool = DatabasePool::single(folder / "morrowlake.sqlite", key);
    pool->write([&](Connection& c) {
        put(c, "a");
        EXPECT_EQ(pool->read(count), 1);  // one connection: the read sees the write it is inside
    });
    EXPECT_EQ(pool->read(count), 1);
    EXPECT_THROW(pool->read([&](Connection&) { pool->write([](Connection& c) { put(c, "b"); }); }), DatabaseError);

    auto memory = Database::openInMemory();
    memory->write([&](Connection& c) { put(c, "m"); });
    EXPECT_EQ(memory->read(count), 1);
}

}  // namespace
}  // namespace morrowlake
