// The game window's play: questions, the countdown and its settlement, the winner, peeks.
#include "app/GameDlg.h"
#include "net/ReadMessage.h"

void CGameDlg::OnQuestion(CArchive& reader) { ReadMessage<wire::to_client::Question>(reader); }

void CGameDlg::OnEndGame(CArchive& reader) { ReadMessage<wire::to_client::EndGame>(reader); }

void CGameDlg::OnPeekResult(CArchive& reader) { ReadMessage<wire::to_client::RecPeek>(reader); }
