/*
 * Reads and writes the backend's flat items and text objects, either through the service clients
 * or in maps held in memory. On the service side an item becomes typed attributes on its way out
 * and plain JSON again on its way in. A failed service call ends in a std::runtime_error, except
 * when a table or bucket is being created, which answers false with the error text. The service
 * stores only read their endpoints and credentials after construction and hold no lock; the memory
 * stores take their mutex around each use of their maps.
 */
#include "backend/stores.h"

#include <stdexcept>

namespace km::backend {

namespace {

// Never returns, so the code after a failed-answer check can read the answer's value without an
// else branch.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

} // namespace

ServiceTableStore::ServiceTableStore(CloudEndpoints e, AwsCredentials c)
    : endpoints(std::move(e)), credentials(std::move(c)) {}

// Null, arrays and nested objects match no branch and are dropped without an error, so an item has
// to stay flat to survive the round trip.
nlohmann::json ServiceTableStore::ToAttributes(const Item& item) {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, value] : item.items()) {
        if (value.is_string()) {
            out[name] = {{"S", value.get<std::string>()}};
        } else if (value.is_number_integer()) {
            // Integers also pass the general number test, so they are tested first. Numbers travel
            // as text: 42 becomes {"N": "42"}.
            out[name] = {{"N", std::to_string(value.get<long long>())}};
        } else if (value.is_number()) {
            out[name] = {{"N", value.dump()}};
        } else if (value.is_boolean()) {
            out[name] = {{"BOOL", value.get<bool>()}};
        }
    }
    return out;
}

// Input that is not an object gives an empty item, and an attribute of a type other than S, N or
// BOOL is skipped.
Item ServiceTableStore::FromAttributes(const nlohmann::json& attributes) {
    Item item = Item::object();
    if (!attributes.is_object()) {
        return item;
    }
    for (const auto& [name, value] : attributes.items()) {
        if (!value.is_object()) {
            continue;
        }
        if (value.contains("S") && value["S"].is_string()) {
            item[name] = value["S"];
        } else if (value.contains("N") && value["N"].is_string()) {
            const std::string text = value["N"].get<std::string>();
            try {
                std::size_t used = 0;
                const long long whole = std::stoll(text, &used);
                // stoll stops at the first character it cannot use, so the number is whole only
                // when the full text was consumed: "250" uses 3 of 3 and stays an integer, while
                // "2.5" uses 1 of 3 and is read again as a double. A whole number too large for
                // long long throws and is left out.
                if (used == text.size()) {
                    item[name] = whole;
                } else {
                    item[name] = std::stod(text);
                }
            } catch (const std::exception&) {
                // A number the service should never have stored is left out.
            }
        } else if (value.contains("BOOL") && value["BOOL"].is_boolean()) {
            item[name] = value["BOOL"];
        }
    }
    return item;
}

bool ServiceTableStore::Ensure(const TableSpec& table, std::string* error) {
    // Any failed description leads on to the create call, whose own error then decides the result.
    const auto described =
        TableClient::Call(endpoints, credentials, "DescribeTable", {{"TableName", table.name}});
    if (described.ok) {
        return true;
    }
    // Only the key attribute is declared; the service takes the other attributes of an item
    // without a schema.
    nlohmann::json request = {
        {"TableName", table.name},
        {"AttributeDefinitions", {{{"AttributeName", table.key}, {"AttributeType", "S"}}}},
        {"KeySchema", {{{"AttributeName", table.key}, {"KeyType", "HASH"}}}},
        {"BillingMode", "PAY_PER_REQUEST"},
    };
    const auto created = TableClient::Call(endpoints, credentials, "CreateTable", request);
    // ResourceInUse means the table already exists, for example because another process created it
    // after the description, so it counts as success.
    if (!created.ok && created.error.find("ResourceInUse") == std::string::npos) {
        if (error != nullptr) {
            *error = created.error;
        }
        return false;
    }
    return true;
}

std::optional<Item> ServiceTableStore::Get(const TableSpec& table, const std::string& key) {
    // The consistent read makes a Get see a Put that has already been answered; the service's
    // default read may lag behind.
    const auto answer = TableClient::Call(
        endpoints, credentials, "GetItem",
        {{"TableName", table.name}, {"Key", {{table.key, {{"S", key}}}}}, {"ConsistentRead", true}});
    if (!answer.ok) {
        Fail(answer.error);
    }
    // A missing key is a successful answer without an "Item" field, which keeps "absent" apart
    // from a failed call.
    if (!answer.value.contains("Item")) {
        return std::nullopt;
    }
    return FromAttributes(answer.value["Item"]);
}

// Replaces the whole stored item, so attributes left out of `item` are gone afterwards.
void ServiceTableStore::Put(const TableSpec& table, const Item& item) {
    const auto answer = TableClient::Call(endpoints, credentials, "PutItem",
                                          {{"TableName", table.name}, {"Item", ToAttributes(item)}});
    if (!answer.ok) {
        Fail(answer.error);
    }
}

// Deleting a key that does not exist succeeds on the service, as it does in the memory store.
void ServiceTableStore::Delete(const TableSpec& table, const std::string& key) {
    const auto answer = TableClient::Call(endpoints, credentials, "DeleteItem",
                                          {{"TableName", table.name}, {"Key", {{table.key, {{"S", key}}}}}});
    if (!answer.ok) {
        Fail(answer.error);
    }
}

std::vector<Item> ServiceTableStore::ScanAll(const TableSpec& table) {
    const auto scan = TableClient::ScanAll(endpoints, credentials, table.name, "", 0);
    if (!scan.ok) {
        Fail(scan.error);
    }
    std::vector<Item> items;
    items.reserve(scan.value.size());
    for (const auto& attributes : scan.value) {
        items.push_back(FromAttributes(attributes));
    }
    return items;
}

ServiceObjectStore::ServiceObjectStore(CloudEndpoints e, AwsCredentials c)
    : endpoints(std::move(e)), credentials(std::move(c)) {}

bool ServiceObjectStore::EnsureBucket(const std::string& bucket, std::string* error) {
    const auto answer = ObjectClient::CreateBucket(endpoints, credentials, bucket);
    // `error` may be null and is left untouched on success.
    if (!answer.ok && error != nullptr) {
        *error = answer.error;
    }
    return answer.ok;
}

void ServiceObjectStore::Put(const std::string& bucket, const std::string& key, const std::string& text) {
    const auto answer = ObjectClient::Put(endpoints, credentials, bucket, key, text, "text/plain");
    if (!answer.ok) {
        Fail(answer.error);
    }
}

// Indexing the map creates the empty table and leaves an existing one as it is.
bool MemoryTableStore::Ensure(const TableSpec& table, std::string*) {
    std::lock_guard lock(mutex);
    tables[table.name];
    return true;
}

std::optional<Item> MemoryTableStore::Get(const TableSpec& table, const std::string& key) {
    std::lock_guard lock(mutex);
    // A table that was never ensured is created here and reads as empty, so no error is raised for
    // it.
    const auto& rows = tables[table.name];
    const auto it = rows.find(key);
    return it == rows.end() ? std::nullopt : std::optional<Item>(it->second);
}

void MemoryTableStore::Put(const TableSpec& table, const Item& item) {
    std::lock_guard lock(mutex);
    // An item without its key attribute, or with a key that is not a text, makes the JSON library
    // throw. The item is kept as given, without the attribute conversion of the service store.
    tables[table.name][item.at(table.key).get<std::string>()] = item;
}

void MemoryTableStore::Delete(const TableSpec& table, const std::string& key) {
    std::lock_guard lock(mutex);
    tables[table.name].erase(key);
}

std::vector<Item> MemoryTableStore::ScanAll(const TableSpec& table) {
    std::lock_guard lock(mutex);
    std::vector<Item> items;
    // Copies are made under the lock, so the caller can use them while other threads write. They
    // come out sorted by key, an order the service does not promise.
    for (const auto& [key, item] : tables[table.name]) {
        items.push_back(item);
    }
    return items;
}

bool MemoryObjectStore::EnsureBucket(const std::string&, std::string*) {
    return true;
}

void MemoryObjectStore::Put(const std::string& bucket, const std::string& key, const std::string& text) {
    std::lock_guard lock(mutex);
    // Bucket and key share one flat map: bucket "boards" and key "day/1" are stored under
    // "boards/day/1". A second Put replaces the text.
    objects[bucket + "/" + key] = text;
}

std::optional<std::string> MemoryObjectStore::Object(const std::string& bucket, const std::string& key) {
    std::lock_guard lock(mutex);
    const auto it = objects.find(bucket + "/" + key);
    return it == objects.end() ? std::nullopt : std::optional<std::string>(it->second);
}

} // namespace km::backend
