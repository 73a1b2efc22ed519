// Every message of the game protocol, declared once: its struct, its command word and its
// fields in wire order. MessageCatalogue.h makes a named struct of each row and the codec
// of each struct from this table; nothing else spells out a layout.
//
// Field types: String, Int32 and Real64, and List<Row>: zero or more rows, each a Row whose
// first field is a String, ended by "NOMORE" in place of the first field of the row that
// would follow. List<String> is a list of rows of one string each.
//
// Each table takes three macros: the start of a struct (name, and for a message its
// command word), one field (type, name), and the end of the struct (name).
#pragma once

// clang-format off

#define VANTIX_LIST_ROWS(ROW, FIELD, END)                                                     \
    ROW(TopTenRow)                                                                            \
        FIELD(String, player) FIELD(Int32, score) FIELD(Int32, lastAnswer)                    \
        FIELD(Real64, totalTime) FIELD(Real64, lastAnswerTime)                                \
    END(TopTenRow)                                                                            \
    ROW(HallRow)                                                                              \
        FIELD(String, player) FIELD(Int32, score) FIELD(String, scoreDate)                    \
    END(HallRow)

// Client to server.
#define VANTIX_MESSAGES_TO_SERVER(MESSAGE, FIELD, END)                                        \
    MESSAGE(Login, "LOGIN")                                                                   \
        FIELD(String, loginName) FIELD(String, password) FIELD(String, clientVersion)         \
    END(Login)                                                                                \
    MESSAGE(Score, "SCORE")                                                                   \
        FIELD(Int32, score) FIELD(Int32, answer) FIELD(Int32, previousAnswer)                 \
        FIELD(Real64, totalTime) FIELD(Real64, lastAnswerTime)                                \
    END(Score)                                                                                \
    MESSAGE(Peek, "PEEK") END(Peek)                                                           \
    MESSAGE(TopTen, "TOPTEN") END(TopTen)                                                     \
    MESSAGE(Hall, "HALL") END(Hall)                                                           \
    MESSAGE(PlayerList, "MESSAGE") END(PlayerList)                                            \
    MESSAGE(SendMess, "SENDMESS")                                                             \
        FIELD(String, recipient) FIELD(String, text)                                          \
    END(SendMess)                                                                             \
    MESSAGE(SendProfile, "SENDPROFILE")                                                       \
        FIELD(String, playerName)                                                             \
    END(SendProfile)                                                                          \
    MESSAGE(NewPlayer, "NEWPLAYER")                                                           \
        FIELD(String, loginName) FIELD(String, password) FIELD(String, cleanName)             \
        FIELD(String, cityState) FIELD(String, country) FIELD(String, email)                  \
        FIELD(String, team) FIELD(String, info) FIELD(String, sex) FIELD(Int32, age)          \
    END(NewPlayer)                                                                            \
    MESSAGE(NewQuestion, "NEWQUESTION")                                                       \
        FIELD(String, question) FIELD(String, answer1) FIELD(String, answer2)                 \
        FIELD(String, answer3) FIELD(String, answer4) FIELD(String, answer5)                  \
        FIELD(Int32, correctAnswer)                                                           \
    END(NewQuestion)

// Server to client, in the order in which the client tests their command words.
#define VANTIX_MESSAGES_TO_CLIENT(MESSAGE, FIELD, END)                                        \
    MESSAGE(Question, "QUESTION")                                                             \
        FIELD(String, question) FIELD(String, answer1) FIELD(String, answer2)                 \
        FIELD(String, answer3) FIELD(String, answer4) FIELD(String, answer5)                  \
        FIELD(Int32, correctAnswer) FIELD(Int32, questionNumber) FIELD(String, category)      \
    END(Question)                                                                             \
    MESSAGE(TopTen, "TOPTEN")                                                                 \
        FIELD(List<TopTenRow>, rows)                                                          \
    END(TopTen)                                                                               \
    MESSAGE(EndGame, "ENDGAME")                                                               \
        FIELD(String, winner) FIELD(Int32, winnerScore)                                       \
    END(EndGame)                                                                              \
    MESSAGE(Hall, "HALL")                                                                     \
        FIELD(List<HallRow>, today) FIELD(List<HallRow>, last30Days)                          \
    END(Hall)                                                                                 \
    MESSAGE(RecMess, "RECMESS")                                                               \
        FIELD(String, text)                                                                   \
    END(RecMess)                                                                              \
    MESSAGE(RecPeek, "RECPEEK")                                                               \
        FIELD(Int32, sameAnswer) FIELD(Int32, players)                                        \
    END(RecPeek)                                                                              \
    MESSAGE(RecProfile, "RECPROFILE")                                                         \
        FIELD(String, country) FIELD(String, cityState) FIELD(String, email)                  \
        FIELD(String, team) FIELD(String, info) FIELD(String, sex) FIELD(Int32, age)          \
        FIELD(Int32, averageScore) FIELD(Int32, gamesPlayed)                                  \
    END(RecProfile)                                                                           \
    MESSAGE(BadVersion, "BADVERSION") END(BadVersion)                                         \
    MESSAGE(PlayMess, "PLAYMESS")                                                             \
        FIELD(List<String>, players)                                                          \
    END(PlayMess)                                                                             \
    MESSAGE(GetPlayer, "GETPLAYER") END(GetPlayer)

// clang-format on
