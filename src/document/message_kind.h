// The kinds of message the one message window shows. The document asks for messages by kind
// through its frame; the message window draws them.
#pragma once

namespace document {

enum MessageKind : unsigned {
    kMessageError = 2,
    kMessageWarning = 4,
    kMessageInformation = 8,
    kMessageQuestion = 16,
};

}  // namespace document
