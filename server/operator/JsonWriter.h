// JSON text written as it goes, for the operator's page: objects, arrays and values, with
// strings escaped so that any text a player sent arrives as the same text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    // The name of the next member of an object.
    JsonWriter& Key(std::string_view name);

    JsonWriter& Value(std::string_view text);
    JsonWriter& Value(const char* text) { return Value(std::string_view(text)); }
    JsonWriter& Value(std::int64_t number);
    JsonWriter& Value(int number) { return Value(static_cast<std::int64_t>(number)); }
    JsonWriter& Value(double number);
    JsonWriter& Value(bool truth);
    JsonWriter& Null();

    // A member in one call.
    template <class T>
    JsonWriter& Member(std::string_view name, const T& value)
    {
        return Key(name).Value(value);
    }

    const std::string& Text() const { return text_; }

private:
    void Separate();  // a comma before every element but the first of its object or array
    void Open(char bracket);
    void Close(char bracket);

    std::string text_;
    std::vector<bool> first_;  // per open object or array: nothing written in it yet
    bool afterKey_ = false;
};

}  // namespace server
