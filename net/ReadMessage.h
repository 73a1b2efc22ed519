#pragma once

#include "platform/CArchive.h"
#include "wire/MessageCatalogue.h"

// Reads the rest of a message of this kind, field by field in layout order, for a handler
// that takes the message whole (or passes it over).
template <class Message>
Message ReadMessage(CArchive& reader)
{
    Message message;
    wire::TakeFields(message, [&](const char*, auto& value) { reader >> value; });
    return message;
}
