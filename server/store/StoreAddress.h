// Where the store is, as --store names it: "sqlite:FILE", or PostgreSQL as libpq takes it (a
// postgresql:// URI, or a key=value connection string such as "host=/run/postgresql
// dbname=vantix"; "postgresql://" alone leaves everything to the PG* environment variables).
#pragma once

#include <memory>
#include <string>

#include "server/store/SqlStore.h"

namespace server {

class StoreAddress {
public:
    enum class Engine { Sqlite, Postgres };

    // Throws std::invalid_argument, saying what a store address looks like, for text that
    // names no engine.
    static StoreAddress Parse(const std::string& text);

    Engine Kind() const { return engine_; }
    // For the log: the address without any password in it.
    std::string Shown() const;
    // Connects, making or upgrading the schema. Throws StoreError.
    std::unique_ptr<SqlStore> Open() const;

private:
    StoreAddress(Engine engine, std::string target) : engine_(engine), target_(std::move(target)) {}

    Engine engine_;
    std::string target_;  // the file, or the connection string
};

}  // namespace server
