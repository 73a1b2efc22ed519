// The game window's side of the side windows: the score tables, the messaging window, the
// profile view, registration and question submission.
#include "app/GameDlg.h"
#include "net/ReadMessage.h"

void CGameDlg::OnTopScores(CArchive& reader) { ReadMessage<wire::to_client::TopTen>(reader); }

void CGameDlg::OnHallOfFameScores(CArchive& reader) { ReadMessage<wire::to_client::Hall>(reader); }

void CGameDlg::OnReceiveMessage(CArchive& reader, CArchive&) { ReadMessage<wire::to_client::RecMess>(reader); }

// With no messaging window open there is no list to take the name from: the profile is
// passed over, as an unknown word would be.
void CGameDlg::OnReceiveProfile(CArchive& reader) { ReadMessage<wire::to_client::RecProfile>(reader); }

void CGameDlg::OnPlayerList(CArchive& reader) { ReadMessage<wire::to_client::PlayMess>(reader); }

void CGameDlg::OnGetPlayer() {}
