// The dialog templates, the string table and the icon of the program.
#include "platform/Resources.h"

#include "res/ProgramIcon.h"
#include "res/ProgramResources.h"
#include "res/Resource.h"

// The templates are laid out as tables.
// clang-format off
namespace {

using namespace ControlStyle;
constexpr int kNoId = -1;
constexpr const char* kDialogFont = "MS Sans Serif";

DialogTemplate GameWindow()
{
    return {IDD_GAME_DIALOG,
            "Orbelle",
            407,
            241,
            DialogStyle::SysMenu | DialogStyle::MinimizeBox | DialogStyle::AppWindow | DialogStyle::Visible |
                DialogStyle::ModalFrame,
            kDialogFont,
            8,
            {
                {1, ControlKind::PushButton, "Done", 350, 115, 50, 14},
                {IDC_TOPTEN, ControlKind::PushButton, "Top Ten", 350, 134, 50, 14},
                {IDC_MESSAGE, ControlKind::PushButton, "Message", 350, 155, 50, 14},
                {IDC_PEEK, ControlKind::PushButton, "Peek For 100", 350, 174, 50, 14},
                {IDC_HALLOFFAME, ControlKind::PushButton, "Hall Of Fame", 350, 195, 50, 14},
                {IDC_NEWQUESTION, ControlKind::PushButton, "New Question", 350, 215, 50, 14},
            }};
}

DialogTemplate LoginPrompt()
{
    return {IDD_LOGIN,
            "Login to Trivia Server",
            212,
            82,
            DialogStyle::SysMenu | DialogStyle::ModalFrame,
            kDialogFont,
            8,
            {
                {IDC_NAME, ControlKind::Edit, "", 70, 5, 70, 14, TabStop | AutoHScroll},
                {IDC_PASSWORD, ControlKind::Edit, "", 70, 30, 70, 14, TabStop | Password},
                {IDOK, ControlKind::DefPushButton, "OK", 155, 5, 50, 14, TabStop},
                {IDCANCEL, ControlKind::PushButton, "Cancel", 155, 25, 50, 14, TabStop},
                {kNoId, ControlKind::Static, "Name", 5, 5, 47, 8},
                {kNoId, ControlKind::Static, "Password", 5, 30, 40, 8},
                {IDC_SERVER, ControlKind::Edit, "", 160, 60, 40, 14, TabStop | Hidden},
                {kNoId, ControlKind::Static, "Server", 160, 45, 40, 8, Hidden},
                {kNoId, ControlKind::Static,
                 "If you are a new player, enter the name and password you intend to use when you play.", 5, 50, 120,
                 25},
            }};
}

DialogTemplate AboutBox()
{
    return {IDD_ABOUTBOX,
            "About Vantix",
            217,
            55,
            DialogStyle::SysMenu | DialogStyle::ModalFrame,
            kDialogFont,
            8,
            {
                {kNoId, ControlKind::Icon, "", 11, 17, 20, 20, 0, IDR_MAINFRAME},
                {kNoId, ControlKind::Static, "Vantix Version 1.0", 40, 10, 119, 8},
                {kNoId, ControlKind::Static, "A live trivia quiz for many players.", 40, 25, 119, 8},
                {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 32, 14, TabStop},
            }};
}

constexpr unsigned kPopupDialog = DialogStyle::SysMenu | DialogStyle::ModalFrame;

DialogTemplate TopScores()
{
    return {IDD_TOP_SCORES,
            "Top Scores",
            302,
            151,
            kPopupDialog,
            kDialogFont,
            8,
            {
                {IDC_SCORE_LIST, ControlKind::ListView, "", 5, 5, 285, 120, TabStop},
                {IDOK, ControlKind::DefPushButton, "OK", 240, 130, 50, 14, TabStop},
            }};
}

DialogTemplate MessageWindow()
{
    return {IDD_MESSAGE,
            "Send a Message ",
            302,
            135,
            kPopupDialog | DialogStyle::Visible,
            kDialogFont,
            8,
            {
                {IDC_PLAYER_LIST, ControlKind::ListBox, "", 5, 5, 220, 40, TabStop | Sort | MultiColumn | VScroll},
                {IDC_MESSAGE_INPUT, ControlKind::Edit, "", 5, 50, 220, 30, TabStop | MultiLine},
                {IDC_MESSAGE_LOG, ControlKind::Edit, "", 5, 85, 285, 45, TabStop | MultiLine | ReadOnly | VScroll},
                {IDC_SEND, ControlKind::DefPushButton, "Send", 240, 5, 50, 14, TabStop},
                {IDC_PLAYER, ControlKind::PushButton, "Player", 240, 25, 50, 14, TabStop},
                {IDOK, ControlKind::PushButton, "Done", 240, 60, 50, 14},
            },
            DialogPosition{0, 100}};
}

DialogTemplate HallOfFame()
{
    return {IDD_HALL_OF_FAME,
            "Hall of Fame",
            432,
            151,
            kPopupDialog,
            kDialogFont,
            8,
            {
                {kNoId, ControlKind::Static, "Top Scores Today", 5, 5, 195, 10},
                {IDC_SCORE_LIST, ControlKind::ListView, "", 5, 15, 195, 110, TabStop},
                {kNoId, ControlKind::Static, "Top Scores Last 30 Days", 210, 5, 195, 10},
                {IDC_SCORE_LIST_30_DAYS, ControlKind::ListView, "", 210, 15, 210, 110, TabStop},
                {IDOK, ControlKind::DefPushButton, "Ok", 370, 130, 50, 14, TabStop},
            }};
}

DialogTemplate PlayerInformation()
{
    return {IDD_PLAYER_INFO,
            "Player Information",
            282,
            221,
            kPopupDialog,
            kDialogFont,
            8,
            {
                {kNoId, ControlKind::Static, "Login Name", 5, 8, 72, 8},
                {IDC_LOGIN_NAME, ControlKind::Edit, "", 80, 5, 115, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Password", 5, 28, 72, 8},
                {IDC_PASSWORD, ControlKind::Edit, "", 80, 25, 85, 15, TabStop | Password | AutoHScroll},
                {kNoId, ControlKind::Static, "Clean Login Name", 5, 48, 72, 8},
                {IDC_CLEAN_NAME, ControlKind::Edit, "", 80, 45, 120, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "City and State", 5, 68, 72, 8},
                {IDC_CITY_STATE, ControlKind::Edit, "", 80, 65, 120, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Country", 5, 88, 72, 8},
                {IDC_COUNTRY, ControlKind::Edit, "", 80, 85, 120, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Email Address", 5, 108, 72, 8},
                {IDC_EMAIL, ControlKind::Edit, "", 80, 105, 120, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Team Name", 5, 128, 72, 8},
                {IDC_TEAM, ControlKind::Edit, "", 80, 125, 120, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Personal Information or Comments", 5, 148, 72, 24},
                {IDC_COMMENTS, ControlKind::Edit, "", 80, 145, 120, 50, TabStop | MultiLine | WantReturn | VScroll},
                {kNoId, ControlKind::Static, "Sex", 5, 203, 72, 8},
                {IDC_SEX, ControlKind::DropDownList, "", 80, 201, 48, 40, TabStop | Sort | VScroll, 0, {"M", "F", "?"}},
                {kNoId, ControlKind::Static, "Age", 137, 203, 16, 8},
                {IDC_AGE, ControlKind::Edit, "", 155, 200, 40, 14, TabStop | AutoHScroll},
                {IDOK, ControlKind::PushButton, "OK", 210, 5, 50, 14, TabStop},
                {IDCANCEL, ControlKind::PushButton, "Cancel", 210, 25, 50, 14, TabStop | Hidden},
            }};
}

DialogTemplate SubmitQuestion()
{
    return {IDD_SUBMIT_QUESTION,
            "Submit Question",
            302,
            246,
            kPopupDialog,
            kDialogFont,
            8,
            {
                {kNoId, ControlKind::Static, "Question", 5, 5, 29, 8},
                {IDC_NEW_QUESTION, ControlKind::Edit, "", 5, 15, 290, 65, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Answers", 5, 90, 28, 8},
                {kNoId, ControlKind::Static, "1", 5, 105, 8, 8},
                {IDC_ANSWER1, ControlKind::Edit, "", 15, 100, 185, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "2", 5, 125, 8, 8},
                {IDC_ANSWER2, ControlKind::Edit, "", 15, 121, 185, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "3", 5, 145, 8, 8},
                {IDC_ANSWER3, ControlKind::Edit, "", 15, 140, 185, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "4", 5, 165, 8, 8},
                {IDC_ANSWER4, ControlKind::Edit, "", 15, 161, 185, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "5", 5, 185, 8, 8},
                {IDC_ANSWER5, ControlKind::Edit, "", 15, 180, 185, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static, "Correct Answer", 235, 90, 52, 8},  // wide enough for the substitute font
                {IDC_CORRECT_ANSWER, ControlKind::Edit, "", 235, 100, 50, 15, TabStop | AutoHScroll},
                {kNoId, ControlKind::Static,
                 "Thank you for taking the time to submit a question.  Questions are reviewed first, and then if "
                 "they make the grade, are inserted into the database.  Please feel free to submit as many "
                 "questions as you like.", 5, 205, 195, 40},
                {IDOK, ControlKind::DefPushButton, "OK", 245, 205, 50, 14, TabStop},
                {IDCANCEL, ControlKind::PushButton, "Cancel", 245, 225, 50, 14, TabStop},
            }};
}

DialogTemplate PlayerProfile()
{
    constexpr unsigned kShown = TabStop | ReadOnly | AutoHScroll;
    return {IDD_PROFILE,
            "Player Profile",
            252,
            231,
            kPopupDialog,
            kDialogFont,
            8,
            {
                {kNoId, ControlKind::Static, "Name", 5, 8, 58, 8},
                {IDC_PROFILE_NAME, ControlKind::Edit, "", 65, 5, 120, 14, kShown},
                {kNoId, ControlKind::Static, "City and State", 5, 28, 58, 8},
                {IDC_PROFILE_CITY_STATE, ControlKind::Edit, "", 65, 25, 120, 14, kShown},
                {kNoId, ControlKind::Static, "Country", 5, 48, 58, 8},
                {IDC_PROFILE_COUNTRY, ControlKind::Edit, "", 65, 45, 120, 14, kShown},
                {kNoId, ControlKind::Static, "Email", 5, 68, 58, 8},
                {IDC_PROFILE_EMAIL, ControlKind::Edit, "", 65, 65, 120, 14, kShown},
                {kNoId, ControlKind::Static, "Team", 5, 88, 58, 8},
                {IDC_PROFILE_TEAM, ControlKind::Edit, "", 65, 85, 120, 14, kShown},
                {kNoId, ControlKind::Static, "Personal Information", 5, 108, 58, 18},
                {IDC_PROFILE_INFO, ControlKind::Edit, "", 65, 105, 120, 60, TabStop | MultiLine | ReadOnly | VScroll},
                {kNoId, ControlKind::Static, "Sex", 5, 173, 58, 8},
                {IDC_SEX, ControlKind::Edit, "", 65, 170, 30, 14, kShown},
                {kNoId, ControlKind::Static, "Age", 127, 173, 16, 8},
                {IDC_AGE, ControlKind::Edit, "", 145, 170, 30, 14, kShown},
                {kNoId, ControlKind::Static, "Average Score", 5, 193, 58, 8},
                {IDC_AVERAGE_SCORE, ControlKind::Edit, "", 65, 190, 120, 14, kShown},
                {kNoId, ControlKind::Static, "Games played", 5, 213, 58, 8},
                {IDC_GAMES_PLAYED, ControlKind::Edit, "", 65, 210, 120, 14, kShown},
                {IDOK, ControlKind::DefPushButton, "OK", 195, 5, 50, 14, TabStop},
                {IDCANCEL, ControlKind::PushButton, "Cancel", 195, 22, 50, 14, TabStop},
            }};
}

}  // namespace
// clang-format on

const ResourceTable& ProgramResources()
{
    static const ResourceTable table{
        {GameWindow(), LoginPrompt(), AboutBox(), TopScores(), MessageWindow(), HallOfFame(), PlayerInformation(),
         SubmitQuestion(), PlayerProfile()},
        {
            {IDS_ABOUTBOX, "&About Vantix..."},
            {IDP_SOCKETS_INIT_FAILED, "Windows sockets initialization failed."},
            {IDS_CONNECT_FAILED, "Could not connect to server.  Please try again later."},
        },
        {ProgramIcon(IDR_MAINFRAME)},
    };
    return table;
}
