#pragma once

#include "platform/AfxTypes.h"

// The areas of the game screen in pixels. Every vertical position is a multiple of the
// line height L of the screen font; the areas that reach past the client area are cut at
// its edges.
namespace screen_layout {

inline CRect QuestionNumber(int L) { return {L, 0, 400, 100}; }
inline CRect Score(int L) { return {450, 0, 650, 2 * L}; }
inline CRect Question(int L) { return {L, 2 * L, 400, 6 * L}; }
inline CRect WinnerBanner(int L) { return {L, 2 * L, 400, 6 * L}; }
inline CRect TimeLabel(int L) { return {450, 4 * L, 650, 5 * L}; }
inline CRect PointsLabel(int L) { return {450, 5 * L, 650, 6 * L}; }
inline CRect CountersBand(int L) { return {550, 4 * L, 650, 6 * L}; }
inline CRect TimeValue(int L) { return {550, 4 * L, 650, 5 * L}; }
inline CRect PointsValue(int L) { return {550, 5 * L, 650, 6 * L}; }
// Answer n, 1 to 5: from (n + 7)L to (n + 8)L.
inline CRect Answer(int L, int n) { return {L, (n + 7) * L, 400, (n + 8) * L}; }
inline CRect Status(int L) { return {L, 15 * L, 400, 16 * L}; }
inline CRect Hint(int L) { return {L, 16 * L, 450, 17 * L}; }
inline CRect LowerBand(int L) { return {L, 17 * L, 400, 20 * L}; }

}  // namespace screen_layout
