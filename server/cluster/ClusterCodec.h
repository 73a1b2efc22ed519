// How the nodes of a cluster write what they share in Redis: game events as the messages the
// players get (the wire's own encoding), and rows, settlements and questions as lists of
// fields, each field written as its length, a colon and its bytes, so that no text, however
// odd, can be taken for a separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/GameRoom.h"
#include "server/store/Store.h"

namespace server::cluster {

std::string Pack(const std::vector<std::string>& fields);
// Nothing when the text is not a list of fields.
std::optional<std::vector<std::string>> Unpack(std::string_view text);

std::string EncodeStanding(const Standing& row);
std::optional<Standing> DecodeStanding(std::string_view text);

std::string EncodeSettlement(const Settlement& settlement);
std::optional<Settlement> DecodeSettlement(std::string_view text);

std::string EncodeQuestions(const std::vector<StoredQuestion>& questions);
std::vector<StoredQuestion> DecodeQuestions(std::string_view text);

std::string EncodeRecord(const GameRecord& record);
std::optional<GameRecord> DecodeRecord(std::string_view text);

std::string EncodeFigures(const std::vector<AskedQuestion>& figures);
std::vector<AskedQuestion> DecodeFigures(std::string_view text);

// An event as the fields of a stream entry (type and body), and back.
std::pair<std::string, std::string> EncodeEvent(const GameEvent& event);
std::optional<GameEvent> DecodeEvent(std::string_view type, std::string_view body);

}  // namespace server::cluster
