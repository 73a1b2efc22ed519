#include "server/operator/JsonWriter.h"

#include <cmath>
#include <cstdio>

namespace server {

void JsonWriter::Separate()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (first_.empty())
        return;
    if (!first_.back())
        text_ += ',';
    first_.back() = false;
}

void JsonWriter::Open(char bracket)
{
    Separate();
    text_ += bracket;
    first_.push_back(true);
}

void JsonWriter::Close(char bracket)
{
    text_ += bracket;
    first_.pop_back();
}

JsonWriter& JsonWriter::BeginObject()
{
    Open('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject()
{
    Close('}');
    return *this;
}

JsonWriter& JsonWriter::BeginArray()
{
    Open('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray()
{
    Close(']');
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    Value(name);
    text_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::Value(std::string_view text)
{
    Separate();
    text_ += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            text_ += "\\\"";
            break;
        case '\\':
            text_ += "\\\\";
            break;
        case '\n':
            text_ += "\\n";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == '<') {  // '<' so that no text can close a script
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
                text_ += escaped;
            } else {
                text_ += c;
            }
        }
    }
    text_ += '"';
    return *this;
}

JsonWriter& JsonWriter::Value(std::int64_t number)
{
    Separate();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::Value(double number)
{
    if (!std::isfinite(number))
        return Null();
    Separate();
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", number);
    text_ += text;
    return *this;
}

JsonWriter& JsonWriter::Value(bool truth)
{
    Separate();
    text_ += truth ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    Separate();
    text_ += "null";
    return *this;
}

}  // namespace server
