/*
 * Opens SQLite stores through ModelContainer and checks both outcomes, success and a thrown
 * PersistenceFailure. One test creates a store, closes it and opens it again; the other walks a
 * table of prepared paths and compares the failure's code for each. Both take kItems as the usual
 * schema.
 */
#include "platform/persistence/ModelContainer.h"

#include "tests/support/TestHome.h"
#include "tests/support/Tools.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillo::persistence {
namespace {

const Schema kItems{{{"Item", {"timestamp"}}}, {1, 0, 0}};

class ModelContainerTest : public test::HomeTest { };

TEST_F(ModelContainerTest, CreatesTheStoreWithItsSchemaAndOpensItAgain)
{
    const auto file = home() / "Application Support" / "default.store";
    {
        // The inner scope destroys this container before the same path is opened again, so the
        // second one works from what is on disk.
        ModelContainer container(file, kItems);
        EXPECT_EQ(container.count("Item"), 0);
    }
    ModelContainer again(file, kItems);
    EXPECT_EQ(again.count("Item"), 0);
    EXPECT_EQ(again.schema().version.text(), "1.0.0");
    // Masking leaves just the group read bit: mode 0600 gives none, while 0640 would fail.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);
    if (test::haveTool("sqlite3")) {
        const auto tables = test::runTool({"sqlite3", file.string(), ".tables"});
        EXPECT_NE(tables.output.find("Item"), std::string::npos) << tables.output;
    }
}

TEST_F(ModelContainerTest, RefusesFilesItCannotUse)
{
    struct Case {
        const char* name;
        std::function<std::filesystem::path()> prepare;
        Schema schema;
        PersistenceError want;
    };
    const Case cases[] = {
        {"not a database",
         [this] {
             const auto path = home() / "junk.store";
             // SQLite reads the header lazily, so opening junk can succeed and the first statement
             // fails, which fits cannotCreateSchema here where the folder case wants cannotOpen.
             std::ofstream(path) << "this is not SQLite, not at all, and it is long enough to be read";
             return path;
         },
         kItems, PersistenceError::cannotCreateSchema},
        {"a store of a newer schema",
         [this] {
             const auto path = home() / "newer.store";
             // Leaves a 2.0.0 store behind, closed when the lambda returns, for the loop to open
             // with 1.0.0.
             ModelContainer newer(path, Schema{kItems.entities, {2, 0, 0}});
             return path;
         },
         kItems, PersistenceError::newerSchema},
        {"a folder in the way",
         [this] {
             const auto path = home() / "folder.store";
             std::filesystem::create_directories(path);
             return path;
         },
         kItems, PersistenceError::cannotOpen},
        {"an entity name that is not a plain name",
         [this] { return home() / "names.store"; },
         Schema{{{"Item\"; DROP TABLE x; --", {}}}, {1, 0, 0}}, PersistenceError::cannotCreateSchema},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = c.prepare();
        try {
            ModelContainer container(path, c.schema);
            // Without this line, a constructor that accepted the path would let the case pass
            // unnoticed.
            ADD_FAILURE() << "opened";
        } catch (const PersistenceFailure& failure) {
            EXPECT_EQ(failure.code, c.want) << failure.what();
        }
    }
}

}  // namespace
}  // namespace quillo::persistence
