"""A whole game as a person plays it: the real client under a real X server, discovering the
real game server over FTP, against two computer opponents. A new name registers through the
form, answers, opens the top ten between questions, sends a message to an opponent and sees
the reply, opens its profile, and sees the winner; the store then holds the account, the
game and its results. Screenshots of each step are left in the build folder."""

import os
import re
import subprocess
import sys
import time

import desktop

L = 21  # the game screen's line height: the 14-point screen font, Liberation Sans here
BLUE, WHITE = (0, 0, 255), (255, 255, 255)


def dialog_point(x, y):
    """A point of a dialog, in its template's units, as pixels of its client area."""
    return x * 6 // 4, y * 13 // 8


def button_centre(x, y, width=50, height=14):
    return dialog_point(x + width // 2, y + height // 2)


def answer_lines(image):
    return image.lines_of_text(L, 8 * L, 400, 13 * L)


def step(text):
    print("%.1f %s" % (time.monotonic(), text), flush=True)


def main(source_dir, build_dir):
    desktop.enter_private_network()
    screen = desktop.Desktop(source_dir, build_dir)
    db = os.path.join(screen.work, "game.db")
    shots = {}

    def shoot(name):
        shots[name] = screen.screenshot("e2e-%s.png" % name)

    def server_log_has(text, seconds):
        desktop.wait_until(lambda: text in screen.log("server.log"), seconds, '"%s" in the server log' % text)

    try:
        screen.start([os.path.join(build_dir, "vantix-server"), "serve", "--db", db, "--questions-per-game", "2",
                      "--settle-seconds", "8", "--game-pause-seconds", "600", "--first-game-pause-seconds", "4"],
                     "server.log")
        server_log_has("listening", 30)
        client = screen.start_client()
        screen.log_in("erin", "pw 4711")

        screen.register("Erin Quiz", "Bergen", "Norway", "34")
        server_log_has('registration "erin"', 30)
        screen.start([os.path.join(build_dir, "vantix-bot"), "--name", "Bot", "--count", "2", "--password", "bots",
                      "--seed", "7"], "bots.log")

        game = screen.window("Orbelle")
        server_log_has("game 1 started", 60)
        desktop.wait_until(lambda: answer_lines(screen.capture(game)) == 5, 30, "the first question on screen")
        # The countdown's labels and the hint's first letters, then an answer, as a person reads first.
        desktop.wait_until(lambda: screen.capture(game).lines_of_text(450, 4 * L, 550, 6 * L) == 2, 10,
                           "the countdown")
        desktop.wait_until(lambda: screen.capture(game).lines_of_text(L, 16 * L, 450, 17 * L) == 1, 25, "the hint")
        screen.click(game, 100, 8 * L + L // 2)
        desktop.wait_until(lambda: screen.capture(game).count(L, 8 * L, 400, 9 * L, BLUE) > 0, 10,
                           "the chosen answer in blue")
        shoot("question")
        step('shoot("question")')

        # Settled: only the correct answer stays. Between the questions the top ten opens.
        desktop.wait_until(lambda: answer_lines(screen.capture(game)) == 1, 45, "the settlement")
        table = None
        for _ in range(5):
            screen.click(game, *button_centre(350, 134))
            try:
                table = screen.window("Top Scores", 3)
                break
            except AssertionError:
                pass
        assert table, "the top ten did not open between the questions"
        # Below its header, a row for each player the first question went to: it has been counted.
        players = int(re.search(r"game 1 started with (\d+) players", screen.log("server.log")).group(1))
        desktop.wait_until(lambda: screen.capture(table).lines_of_text(*dialog_point(8, 20), *dialog_point(280, 110))
                           == players, 10, "a row for each of the %d players in the top ten" % players)
        shoot("top-ten")
        step('shoot("top-ten")')
        screen.key(table, "Return")

        screen.click(game, *button_centre(350, 155))  # "Message"
        messages = screen.window("Send a Message ")
        screen.click(messages, *dialog_point(15, 9))  # the first player of the list
        screen.click(messages, *dialog_point(100, 60))  # the text to send
        screen.type_into(messages, "Good luck, everybody!")
        screen.click(messages, *button_centre(240, 5))  # "Send"
        # The log box shows the text sent, then the reply below it (its scroll bar left out).
        log_box = (*dialog_point(7, 87), *dialog_point(270, 128))
        desktop.wait_until(lambda: screen.capture(messages).lines_of_text(*log_box) >= 2, 30,
                           "the opponent's reply in the log")
        shoot("messages")
        step('shoot("messages")')

        screen.click(messages, *button_centre(240, 25))  # "Player"
        profile = screen.window("Player Profile")
        shoot("profile")
        step('shoot("profile")')
        screen.key(profile, "Return")
        screen.click(messages, *button_centre(240, 60))  # "Done"

        # The second question, when the steps above left time to answer it.
        second = desktop.wait_until(lambda: answer_lines(screen.capture(game)) == 5 and "open"
                                    or "game 1 finished" in screen.log("server.log") and "over", 60,
                                    "the second question")
        if second == "open":
            screen.click(game, 100, 10 * L + L // 2)

        server_log_has("game 1 finished", 90)
        desktop.wait_until(lambda: screen.capture(game).pixel(395, 6 * L - 3) == WHITE, 15, "the winner banner")
        shown = screen.capture(game)
        winner = desktop.Image.from_bmp(os.path.join(source_dir, "data", "WINNER.BMP"))
        assert shown.pixel(L, 2 * L) == (0, 0, 0), "the banner's border"
        assert shown.pixel(605, 385) == winner.pixel(605 % winner.width, 385 % winner.height), "the winner picture"
        shoot("winner")
        step('shoot("winner")')

        screen.key(game, "Escape")
        status = client.wait(15)
        assert status == 0, "exit status %d" % status

        def query(sql):
            return subprocess.run(["sqlite3", db, sql], capture_output=True, text=True, check=True).stdout.split()
        assert query("SELECT count(*) FROM players WHERE name = 'erin' AND city_state = 'Bergen'") == ["1"]
        assert query("SELECT count(*) FROM games") == ["1"]
        players = int(query("SELECT count(*) FROM results")[0])
        assert players >= 2, "results of %d players" % players
        assert query("SELECT count(*) FROM results JOIN players ON players.id = results.player_id "
                     "WHERE players.name = 'erin'") == ["1"]
        for name, path in shots.items():
            print(name, path)
        print("ok")
    finally:
        screen.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
