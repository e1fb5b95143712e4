/*
 * Opens or creates an SQLite store and brings its tables in line with a schema. The constructor
 * does the work in a fixed order: folder, database, version table, version check, entity tables
 * and, for a new store, the version row. Any step that fails with a PersistenceFailure leaves no
 * container behind, and the connection is closed by its owner. Counting later builds its statement
 * from a name that passes the same check as the schema's names.
 */
#include "platform/persistence/ModelContainer.h"

#include <sqlite3.h>

#include <system_error>
#include <tuple>

namespace quillo::persistence {

namespace {

// Entity and attribute names come from the program's own schema, never from
// outside; they are still checked so that no name can change a statement.
bool isPlainName(const std::string& name)
{
    // Names have 1 to 64 ASCII letters, digits or underscores and don't start with a digit: "_a1"
    // passes, "1a" does not. Quotes are thus ruled out, which the quoted names in the statements
    // rely on.
    if (name.empty() || name.size() > 64)
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return !(name.front() >= '0' && name.front() <= '9');
}

}  // namespace

std::string SchemaVersion::text() const
{
    return std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
}

std::string text(PersistenceError error)
{
    switch (error) {
    case PersistenceError::cannotOpen: return "The store could not be opened.";
    case PersistenceError::cannotCreateSchema: return "The store's tables could not be created.";
    case PersistenceError::newerSchema: return "The store was written by a newer version of the app.";
    }
    // Reached only for a value outside the enumerators; with no default case, compilers can warn
    // when a new one is left out.
    return {};
}

PersistenceFailure::PersistenceFailure(PersistenceError errorCode, const std::string& detail)
    : std::runtime_error(text(errorCode) + (detail.empty() ? "" : " " + detail)), code(errorCode)
{
}

struct ModelContainer::Impl {
    sqlite3* db = nullptr;
    // Runs even when the container's constructor throws, as m_impl is complete by then.
    // sqlite3_close refuses while a statement is still open, so each prepared statement must be
    // finalized first.
    ~Impl()
    {
        if (db)
            sqlite3_close(db);
    }

    void exec(const std::string& sql)
    {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // Copied before the free, since SQLite owns the message and the exception outlives it.
            const std::string detail = message ? message : "";
            sqlite3_free(message);
            throw PersistenceFailure(PersistenceError::cannotCreateSchema, detail);
        }
    }
};

ModelContainer::ModelContainer(const std::filesystem::path& file, Schema schema)
    : m_impl(std::make_unique<Impl>()), m_file(file), m_schema(std::move(schema))
{
    // A folder that can't be made is not reported here; opening the database in it then fails and
    // gives the reason.
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (sqlite3_open_v2(file.c_str(), &m_impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails; it carries the message and
        // still has to be closed.
        const std::string detail = m_impl->db ? sqlite3_errmsg(m_impl->db) : "";
        throw PersistenceFailure(PersistenceError::cannotOpen, detail);
    }
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 ignored);

    m_impl->exec("CREATE TABLE IF NOT EXISTS schema_version (major INTEGER NOT NULL, minor INTEGER NOT NULL, "
                 "patch INTEGER NOT NULL)");
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(m_impl->db, "SELECT major, minor, patch FROM schema_version LIMIT 1", -1, &statement, nullptr);
    const bool hasVersion = statement && sqlite3_step(statement) == SQLITE_ROW;
    SchemaVersion stored;
    if (hasVersion)
        stored = {sqlite3_column_int(statement, 0), sqlite3_column_int(statement, 1), sqlite3_column_int(statement, 2)};
    // The columns had to be read before this, and it comes before the version check so that a
    // throw leaves no statement open.
    sqlite3_finalize(statement);
    // Compared part by part from the left: a stored 1.2.0 is refused by schema 1.1.9, while a
    // stored 1.1.0 opens. This runs before any entity table is touched.
    if (hasVersion && std::tie(stored.major, stored.minor, stored.patch) >
                          std::tie(m_schema.version.major, m_schema.version.minor, m_schema.version.patch))
        throw PersistenceFailure(PersistenceError::newerSchema, stored.text());

    for (const Entity& entity : m_schema.entities) {
        if (!isPlainName(entity.name))
            throw PersistenceFailure(PersistenceError::cannotCreateSchema, "bad entity name");
        // An entity "Scan" with the attribute "created" gives "Scan" (id INTEGER PRIMARY KEY,
        // "created" REAL NOT NULL). A table that already exists is left as it is, whatever its
        // columns.
        std::string sql = "CREATE TABLE IF NOT EXISTS \"" + entity.name + "\" (id INTEGER PRIMARY KEY";
        for (const std::string& attribute : entity.dateAttributes) {
            if (!isPlainName(attribute))
                throw PersistenceFailure(PersistenceError::cannotCreateSchema, "bad attribute name");
            sql += ", \"" + attribute + "\" REAL NOT NULL";
        }
        m_impl->exec(sql + ")");
    }
    // Written last, so a store whose tables failed halfway has no version and is simply completed
    // at the next opening. An existing row is not changed.
    if (!hasVersion)
        m_impl->exec("INSERT INTO schema_version VALUES (" + std::to_string(m_schema.version.major) + ", " +
                     std::to_string(m_schema.version.minor) + ", " + std::to_string(m_schema.version.patch) + ")");
}

ModelContainer::~ModelContainer() = default;

// Gives 0 for an unfit name or a table that can't be queried as well as for an empty table, so
// callers can't tell these apart.
long long ModelContainer::count(const std::string& entity) const
{
    if (!isPlainName(entity))
        return 0;
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT COUNT(*) FROM \"" + entity + "\"";
    if (sqlite3_prepare_v2(m_impl->db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return 0;
    }
    const long long rows = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return rows;
}

}  // namespace quillo::persistence
