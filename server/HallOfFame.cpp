#include "server/HallOfFame.h"

#include "wire/MessageCatalogue.h"
#include "wire/Cp1252.h"
#include "server/GameTable.h"
#include "server/LocalDate.h"

namespace server {
namespace {

wire::List<wire::HallRow> WireRows(const std::vector<HallRow>& rows)
{
    wire::List<wire::HallRow> wireRows;
    for (const HallRow& row : rows)
        wireRows.push_back({cp1252::FromUtf8(row.name), GameTable::WireScore(row.score), row.date});
    return wireRows;
}

}  // namespace

SharedBytes HallOfFame::Message()
{
    const std::string today = LocalDate::Today();
    if (today != day_) {
        const HallOfFameRows rows = store_.LoadHallOfFame(LocalDate::DaysEndingWith(today, kDays));
        message_ = std::make_shared<const std::string>(
            wire::Encode(wire::to_client::Hall{WireRows(rows.today), WireRows(rows.lastDays)}));
        day_ = today;
    }
    return message_;
}

}  // namespace server
