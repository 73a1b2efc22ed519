// The values a statement takes and the rows it returns, the same for every engine. A value
// is read as the type asked for, converted as SQLite converts it, so that the store's code
// does not care how an engine typed a column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace server {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

class SqlRows {
public:
    class Row {
    public:
        Row(const SqlRows& rows, std::size_t row) : rows_(rows), first_(row * rows.columns_) {}
        bool Null(std::size_t column) const { return std::holds_alternative<std::nullptr_t>(At(column)); }
        std::int64_t Int(std::size_t column) const
        {
            const SqlValue& value = At(column);
            if (const auto* whole = std::get_if<std::int64_t>(&value))
                return *whole;
            if (const auto* real = std::get_if<double>(&value))
                return static_cast<std::int64_t>(*real);
            if (const auto* text = std::get_if<std::string>(&value))
                return std::strtoll(text->c_str(), nullptr, 10);
            return 0;
        }
        double Real(std::size_t column) const
        {
            const SqlValue& value = At(column);
            if (const auto* real = std::get_if<double>(&value))
                return *real;
            return static_cast<double>(Int(column));
        }
        std::string Text(std::size_t column) const
        {
            const SqlValue& value = At(column);
            if (const auto* text = std::get_if<std::string>(&value))
                return *text;
            if (const auto* whole = std::get_if<std::int64_t>(&value))
                return std::to_string(*whole);
            if (const auto* real = std::get_if<double>(&value))
                return std::to_string(*real);
            return {};
        }
        const SqlValue& At(std::size_t column) const { return rows_.values_[first_ + column]; }

    private:
        const SqlRows& rows_;
        std::size_t first_;
    };

    explicit SqlRows(std::size_t columns = 0) : columns_(columns) {}

    std::size_t Size() const { return columns_ == 0 ? 0 : values_.size() / columns_; }
    bool Empty() const { return values_.empty(); }
    std::size_t Columns() const { return columns_; }
    Row operator[](std::size_t row) const { return Row(*this, row); }
    // The engine adds a row's values one at a time, left to right.
    template <class Value>
    void Add(Value&& value)
    {
        values_.emplace_back(std::forward<Value>(value));
    }

private:
    std::size_t columns_;
    std::vector<SqlValue> values_;
};

}  // namespace server
