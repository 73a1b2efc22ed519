// Resource and control identifiers.
#pragma once

constexpr unsigned IDD_ABOUTBOX = 100;
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDD_GAME_DIALOG = 102;
constexpr unsigned IDP_SOCKETS_INIT_FAILED = 103;
constexpr unsigned IDS_CONNECT_FAILED = 104;
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDD_LOGIN = 129;
constexpr unsigned IDD_TOP_SCORES = 130;
constexpr unsigned IDD_MESSAGE = 144;
constexpr unsigned IDD_HALL_OF_FAME = 145;
constexpr unsigned IDD_PLAYER_INFO = 146;
constexpr unsigned IDD_SUBMIT_QUESTION = 147;
constexpr unsigned IDD_PROFILE = 148;

// The system command of the About entry.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Login prompt.
constexpr int IDC_NAME = 1000;
constexpr int IDC_PASSWORD = 1001;
constexpr int IDC_SERVER = 1009;

// Game window buttons.
constexpr int IDC_TOPTEN = 1020;
constexpr int IDC_HALLOFFAME = 1021;
constexpr int IDC_MESSAGE = 1022;
constexpr int IDC_PEEK = 1026;
constexpr int IDC_NEWQUESTION = 1042;

// Score tables: the list of "Top Scores", and the two lists of "Hall of Fame".
constexpr int IDC_SCORE_LIST = 1019;
constexpr int IDC_SCORE_LIST_30_DAYS = 1020;

// Messaging window.
constexpr int IDC_MESSAGE_INPUT = 1022;
constexpr int IDC_SEND = 1025;
constexpr int IDC_PLAYER_LIST = 1043;
constexpr int IDC_MESSAGE_LOG = 1044;
constexpr int IDC_PLAYER = 1045;

// Registration form (the password box is the login prompt's IDC_PASSWORD).
constexpr int IDC_LOGIN_NAME = 1027;
constexpr int IDC_CLEAN_NAME = 1029;
constexpr int IDC_CITY_STATE = 1030;
constexpr int IDC_COUNTRY = 1031;
constexpr int IDC_EMAIL = 1032;
constexpr int IDC_TEAM = 1033;
constexpr int IDC_COMMENTS = 1050;

// Profile form.
constexpr int IDC_PROFILE_CITY_STATE = 1046;
constexpr int IDC_PROFILE_COUNTRY = 1047;
constexpr int IDC_AVERAGE_SCORE = 1048;
constexpr int IDC_PROFILE_NAME = 1049;
constexpr int IDC_GAMES_PLAYED = 1050;
constexpr int IDC_PROFILE_INFO = 1051;
constexpr int IDC_PROFILE_EMAIL = 1054;
constexpr int IDC_PROFILE_TEAM = 1055;

// Both player forms.
constexpr int IDC_SEX = 1052;
constexpr int IDC_AGE = 1053;

// Question form.
constexpr int IDC_NEW_QUESTION = 1034;
constexpr int IDC_ANSWER1 = 1035;
constexpr int IDC_ANSWER2 = 1036;
constexpr int IDC_ANSWER3 = 1037;
constexpr int IDC_ANSWER4 = 1038;
constexpr int IDC_ANSWER5 = 1039;
constexpr int IDC_CORRECT_ANSWER = 1040;
