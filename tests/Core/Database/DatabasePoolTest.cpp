#include "Core/Database/DatabasePool.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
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

constexpr const char* readDamaged = "SELECT sum(length(payload)) FROM events";

void expectDamage(const std::function<void()>& body) {
    try {
        body();
        ADD_FAILURE() << "read the damaged page";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB) << error.what();
    }
}

class DatabasePoolTest : public ::testing::Test {
protected:
    void SetUp() override { db = Database::open(folder / "morrowlake.sqlite", key); }

    // Another database whose events fill many pages; one byte of a cold one is flipped, the
    // rest of the file is sound.
    std::filesystem::path databaseWithADamagedColdPage() {
        const std::filesystem::path url = folder / "damaged.sqlite";
        int64_t page = 0;
        {
            auto made = Database::open(url, key);
            made->write([](Connection& c) {
                for (int i = 0; i < 3000; ++i) {
                    c.execute("INSERT INTO events (ts, kind, source, payload) VALUES (?, 'window', 'test', ?)",
                              {i, std::string(200, 'x')});
                }
            });
            page = made->read([](Connection& c) {
                return c.value<int64_t>("SELECT pageno FROM dbstat WHERE name = 'events' AND pagetype = 'leaf' "
                                        "ORDER BY pageno LIMIT 1 OFFSET 20")
                    .value_or(0);
            });
            made->writeWithoutTransaction([](Connection& c) { c.execute("PRAGMA wal_checkpoint(TRUNCATE)"); });
        }
        EXPECT_GT(page, 1);
        std::fstream file(url, std::ios::in | std::ios::out | std::ios::binary);
        const std::streamoff at = (page - 1) * 4096 + 1500;
        file.seekg(at);
        const char byte = static_cast<char>(file.get());
        file.seekp(at);
        file.put(static_cast<char>(~byte));
        return url;
    }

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

TEST_F(DatabasePoolTest, AnExistingFileOnlySingleNeverCreatesOne) {
    const std::filesystem::path missing = folder / "missing.sqlite";
    try {
        DatabasePool::single(missing, key, Connection::Access::readWriteExisting);
        ADD_FAILURE() << "opened a file that does not exist";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.code(), SQLITE_CANTOPEN) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(missing));

    auto pool = DatabasePool::single(folder / "morrowlake.sqlite", key, Connection::Access::readWriteExisting);
    pool->write([&](Connection& c) { put(c, "a"); });
    EXPECT_EQ(db->read(count), 1);  // the application's pool sees the row
}

TEST_F(DatabasePoolTest, AReadInsideAWriteRunsOnTheWriterAndSeesItsRows) {
    db->write([&](Connection& c) {
        put(c, "a");
        EXPECT_EQ(db->read(count), 1);
        EXPECT_EQ(db->read([&](Connection& w) { return &w; }), &c);  // on the writer's own connection
    });
    db->read([&](Connection& outer) {
        EXPECT_EQ(count(outer), 1);  // the snapshot starts here
        db->write([&](Connection& c) {
            put(c, "b");
            EXPECT_EQ(db->read(count), 2);
        });
        EXPECT_EQ(count(outer), 1);  // the outer read keeps its snapshot
    });
    db->writeWithoutTransaction([&](Connection& c) {
        put(c, "c");
        EXPECT_EQ(db->read(count), 3);
        EXPECT_FALSE(c.isInTransaction());  // the read's own transaction ended with it
    });
    // A failing read inside a write leaves the write's transaction to the write.
    EXPECT_THROW(db->write([&](Connection& c) {
        put(c, "d");
        try {
            db->read([](Connection& r) { r.execute("SELECT * FROM no_such_table"); });
        } catch (const DatabaseError&) {
        }
        EXPECT_TRUE(c.isInTransaction());
        EXPECT_EQ(count(c), 4);
        throw std::runtime_error("undo");
    }),
                 std::runtime_error);
    EXPECT_EQ(db->read(count), 3);
}

TEST_F(DatabasePoolTest, TheDataVersionMovesWithEveryCommitButALogsOwn) {
    DatabasePool& pool = *db->writer();
    const std::optional<DatabasePool::DataVersion> first = pool.dataVersion();
    ASSERT_TRUE(first);
    db->read([](Connection& c) { count(c); });
    pool.writeLog([](Connection& c) { put(c, "log"); });
    EXPECT_EQ(pool.dataVersion(), first);

    db->write([](Connection& c) { put(c, "own"); });
    const std::optional<DatabasePool::DataVersion> own = pool.dataVersion();
    ASSERT_TRUE(own);
    EXPECT_NE(own, first);

    // Another connection's commit, as another process's would be.
    auto other = DatabasePool::single(folder / "morrowlake.sqlite", key);
    other->write([](Connection& c) { put(c, "other"); });
    const std::optional<DatabasePool::DataVersion> others = pool.dataVersion();
    ASSERT_TRUE(others);
    EXPECT_NE(others, own);
    EXPECT_EQ(others->own, own->own);

    // None from inside a write of its own, rather than waiting for itself.
    db->write([&](Connection&) { EXPECT_FALSE(pool.dataVersion()); });
    db->read([&](Connection&) { EXPECT_TRUE(pool.dataVersion()); });
}

TEST_F(DatabasePoolTest, OnlyTheReadOfADamagedPageFailsOnReadersAndOnTheWriter) {
    const std::filesystem::path url = databaseWithADamagedColdPage();
    DatabaseOpenOptions options;
    options.maximumReaders = 1;
    db = Database::open(url, key, std::nullopt, options);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        expectDamage([&] { db->read([](Connection& c) { c.value<int64_t>(readDamaged); }); });
        // The same (only) reader slot serves the healthy table again.
        EXPECT_EQ(db->read(count), round);
        expectDamage([&] { db->write([](Connection& c) { c.value<int64_t>(readDamaged); }); });
        db->write([&](Connection& c) { put(c, "after-" + std::to_string(round)); });
        EXPECT_EQ(db->read(count), round + 1);
        EXPECT_EQ(db->write(count), round + 1);
    }
    // A closure that swallows the error does not keep the damaged connection either (the
    // engine may still report the damage when the read's transaction ends).
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            db->read([](Connection& c) {
                try {
                    c.value<int64_t>(readDamaged);
                } catch (const DatabaseError&) {
                }
            });
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.code() == SQLITE_CORRUPT || error.code() == SQLITE_NOTADB) << error.what();
        }
        EXPECT_EQ(db->read(count), 2);
    }
    // The fresh connections are keyed and configured like the first ones.
    auto settings = [](Connection& c) {
        return std::vector<int64_t>{c.value<int64_t>("PRAGMA secure_delete").value_or(-1),
                                    c.value<int64_t>("PRAGMA busy_timeout").value_or(-1),
                                    c.value<int64_t>("PRAGMA synchronous").value_or(-1)};
    };
    const std::vector<int64_t> expected{1, Connection::busyTimeoutMilliseconds, 1};
    EXPECT_EQ(db->read(settings), expected);
    EXPECT_EQ(db->writeWithoutTransaction(settings), expected);
    EXPECT_EQ(db->read([](Connection& c) { return c.value<int64_t>("PRAGMA query_only"); }), 1);
}

}  // namespace
}  // namespace morrowlake
