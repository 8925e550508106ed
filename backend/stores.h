// Where the backend keeps its data, behind two small interfaces so the emulators of the local
// stack, the hosted services or memory (tests) can stand behind them. Items are flat JSON
// objects of texts and whole numbers; the table store speaks the table service's attribute
// format on the wire.
#pragma once

#include "cloud/service_clients.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace km::backend {

using Item = nlohmann::json;

struct TableSpec {
    std::string name;
    std::string key; // the item's key attribute (a text)
};

class TableStore {
public:
    virtual ~TableStore() = default;
    // Creates the table when it does not exist.
    virtual bool Ensure(const TableSpec& table, std::string* error) = 0;
    // The item under `key`, nothing when absent; throws std::runtime_error when the store fails.
    virtual std::optional<Item> Get(const TableSpec& table, const std::string& key) = 0;
    virtual void Put(const TableSpec& table, const Item& item) = 0;
    virtual void Delete(const TableSpec& table, const std::string& key) = 0;
    virtual std::vector<Item> ScanAll(const TableSpec& table) = 0;
};

class ObjectStore {
public:
    virtual ~ObjectStore() = default;
    virtual bool EnsureBucket(const std::string& bucket, std::string* error) = 0;
    virtual void Put(const std::string& bucket, const std::string& key, const std::string& text) = 0;
};

// The table service over its JSON protocol, signed with the backend's own service key.
class ServiceTableStore : public TableStore {
public:
    ServiceTableStore(CloudEndpoints endpoints, AwsCredentials credentials);
    bool Ensure(const TableSpec& table, std::string* error) override;
    std::optional<Item> Get(const TableSpec& table, const std::string& key) override;
    void Put(const TableSpec& table, const Item& item) override;
    void Delete(const TableSpec& table, const std::string& key) override;
    std::vector<Item> ScanAll(const TableSpec& table) override;

    // Flat item <-> the service's attribute values ({"S": ...}, {"N": "..."}).
    static nlohmann::json ToAttributes(const Item& item);
    static Item FromAttributes(const nlohmann::json& attributes);

private:
    CloudEndpoints endpoints;
    AwsCredentials credentials;
};

class ServiceObjectStore : public ObjectStore {
public:
    ServiceObjectStore(CloudEndpoints endpoints, AwsCredentials credentials);
    bool EnsureBucket(const std::string& bucket, std::string* error) override;
    void Put(const std::string& bucket, const std::string& key, const std::string& text) override;

private:
    CloudEndpoints endpoints;
    AwsCredentials credentials;
};

// In memory, for tests of the handlers.
class MemoryTableStore : public TableStore {
public:
    bool Ensure(const TableSpec& table, std::string* error) override;
    std::optional<Item> Get(const TableSpec& table, const std::string& key) override;
    void Put(const TableSpec& table, const Item& item) override;
    void Delete(const TableSpec& table, const std::string& key) override;
    std::vector<Item> ScanAll(const TableSpec& table) override;

private:
    std::mutex mutex;
    std::map<std::string, std::map<std::string, Item>> tables;
};

class MemoryObjectStore : public ObjectStore {
public:
    bool EnsureBucket(const std::string& bucket, std::string* error) override;
    void Put(const std::string& bucket, const std::string& key, const std::string& text) override;
    std::optional<std::string> Object(const std::string& bucket, const std::string& key);

private:
    std::mutex mutex;
    std::map<std::string, std::string> objects;
};

} // namespace km::backend
