#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillo::persistence {

// A model type of the store: its entity name and the columns of its
// attributes (all dates here, stored as seconds since 2001-01-01 UTC).
struct Entity {
    std::string name;
    std::vector<std::string> dateAttributes;
};

struct SchemaVersion {
    int major = 1;
    int minor = 0;
    int patch = 0;
    std::string text() const;  // "1.0.0"
    friend bool operator==(const SchemaVersion&, const SchemaVersion&) = default;
};

struct Schema {
    std::vector<Entity> entities;
    SchemaVersion version;
};

enum class PersistenceError { cannotOpen, cannotCreateSchema, newerSchema };

std::string text(PersistenceError error);

struct PersistenceFailure : std::runtime_error {
    PersistenceFailure(PersistenceError code, const std::string& detail);
    PersistenceError code;
};

// The object store on disk: one SQLite file holding a table per entity and
// the schema version it was made with. Opening creates what is missing and
// refuses a store written by a newer schema. Not shared between threads.
class ModelContainer {
public:
    // Throws PersistenceFailure.
    ModelContainer(const std::filesystem::path& file, Schema schema);
    ~ModelContainer();
    ModelContainer(const ModelContainer&) = delete;
    ModelContainer& operator=(const ModelContainer&) = delete;

    const Schema& schema() const { return m_schema; }
    const std::filesystem::path& file() const { return m_file; }
    // How many records of the entity the store holds.
    long long count(const std::string& entity) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::filesystem::path m_file;
    Schema m_schema;
};

}  // namespace quillo::persistence
