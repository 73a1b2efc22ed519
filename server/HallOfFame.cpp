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

SharedBytes Encoded(const HallOfFameRows& rows)
{
    return std::make_shared<const std::string>(
        wire::Encode(wire::to_client::Hall{WireRows(rows.today), WireRows(rows.lastDays)}));
}

}  // namespace

SharedBytes HallOfFame::Fresh() const { return !day_.empty() && day_ == LocalDate::Today() ? message_ : nullptr; }

void HallOfFame::Invalidate()
{
    day_.clear();
    ++recorded_;
}

void HallOfFame::Load(Give give)
{
    waiting_.push_back(std::move(give));
    if (waiting_.size() > 1)
        return;  // a read is under way
    const std::string today = LocalDate::Today();
    work_.Read([days = LocalDate::DaysEndingWith(today, kDays)](Store& store) { return store.LoadHallOfFame(days); },
               [this, today, recorded = recorded_](Outcome<HallOfFameRows> rows) {
                   if (rows.value) {
                       message_ = Encoded(*rows.value);
                       if (recorded == recorded_)
                           day_ = today;
                   } else {
                       if (!rows.unavailable)
                           log_.Write("error: reading the hall of fame: " + rows.error);
                       if (!message_)
                           message_ = Encoded({});
                   }
                   for (const Give& give : std::exchange(waiting_, {}))
                       give(message_);
               });
}

}  // namespace server
