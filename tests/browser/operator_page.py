"""The operator's page in a real browser, as an operator uses it: Debian's headless chromium,
driven through chromium-driver by selenium, inside a private network namespace, against the
real game server with a computer opponent playing. The live view shows the question being
played; a question submitted over the wire appears in the review, is refused without the
operator's token, approved with a click once logged in, and then played; a question retired
from the bank view is no longer drawn. A screenshot of each view is left in the build folder.

Run with /usr/bin/python3 (Debian's selenium): operator_page.py SOURCE_DIR BUILD_DIR."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop  # noqa: E402  (the private network and waiting, shared with the end-to-end tests)

from selenium import webdriver  # noqa: E402
from selenium.common.exceptions import WebDriverException  # noqa: E402
from selenium.webdriver.chrome.options import Options  # noqa: E402
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

PAGE = "http://127.0.0.1:8080/"
BANK = {"GEO": "Which river flows through Vienna?", "HIS": "Who was the first emperor of Rome?",
        "SPO": "How many players does a volleyball team have on court?"}
SUBMITTED = "Which planet has the most moons?"
QUESTION_SECONDS = "3"


def step(text):
    print("%.1f %s" % (time.monotonic(), text), flush=True)


def browser(profile):
    options = Options()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--disable-dev-shm-usage", "--user-data-dir=" + profile, "--window-size=1280,860",
                 "--hide-scrollbars"):
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def shown(driver, css):
    """The text of the first element that matches, or "" (also while the page redraws it)."""
    try:
        found = driver.find_elements(By.CSS_SELECTOR, css)
        return found[0].text if found and found[0].is_displayed() else ""
    except WebDriverException:
        return ""


def playing(driver):
    """The game and question numbers that the live view's title shows, or None."""
    match = re.match(r"Q(\d+) · game (\d+)", driver.title)
    return (int(match.group(2)), int(match.group(1))) if match else None


def main(source_dir, build_dir):
    desktop.enter_private_network()
    work = tempfile.mkdtemp(prefix="vantix-browser-")
    processes = []
    driver = None

    def start(command, log):
        processes.append(subprocess.Popen(command, stdout=open(os.path.join(work, log), "ab"),
                                          stderr=subprocess.STDOUT))

    def server_log():
        with open(os.path.join(work, "server.log"), errors="replace") as f:
            return f.read()

    def shoot(view):
        driver.save_screenshot(os.path.join(build_dir, "browser-%s.png" % view))

    try:
        bank = os.path.join(work, "bank.tsv")
        with open(bank, "w") as f:
            for category, question in BANK.items():
                f.write("%s\t%s\tRight\tWrong 1\tWrong 2\tWrong 3\tWrong 4\n" % (category, question))
        db = os.path.join(work, "game.db")
        subprocess.run([os.path.join(build_dir, "vantix-server"), "import", bank, "--db", db], check=True,
                       stdout=subprocess.DEVNULL)
        token_file = os.path.join(work, "operator-token")
        start([os.path.join(build_dir, "vantix-server"), "serve", "--db", db, "--status-port", "8080",
               "--operator-token-file", token_file, "--question-seconds", QUESTION_SECONDS, "--settle-seconds", "1",
               "--game-pause-seconds", "2", "--first-game-pause-seconds", "1", "--questions-per-game", "4"],
              "server.log")
        desktop.wait_until(lambda: desktop.port_open(8080) and desktop.port_open(2), 30, "the server")
        with open(token_file) as f:
            token = f.read().strip()

        driver = browser(os.path.join(work, "profile"))
        driver.get(PAGE + "#live")
        start([os.path.join(build_dir, "vantix-bot"), "--name", "Bot", "--password", "pw", "--question-seconds",
               QUESTION_SECONDS, "--seed", "5"], "bot.log")

        # The live view shows the question the computer opponent is answering, and its score.
        desktop.wait_until(lambda: shown(driver, "#live-text") in BANK.values(), 30, "a question in the live view")
        step("live: " + shown(driver, "#live-text"))
        assert shown(driver, "#live-online") == "1", shown(driver, "#live-online")
        desktop.wait_until(lambda: "Bot" in shown(driver, "#live-top tbody"), 30, "the opponent in the top ten")
        desktop.wait_until(lambda: "s left" in shown(driver, "#live-left"), 30, "the next question's time")
        shoot("live")

        # A question a player submits over the wire waits in the review.
        subprocess.run([os.path.join(build_dir, "tests", "vantix-test-submit"), "ann", "pw", SUBMITTED, "Saturn",
                        "Mars", "Venus", "Earth", "Mercury", "1"], check=True)
        driver.get(PAGE + "#review")
        item = "//article[contains(@class, 'review-item')][h2[text()='%s']]" % SUBMITTED
        desktop.wait_until(lambda: driver.find_elements(By.XPATH, item), 15, "the submitted question in the review")
        assert "from ann" in driver.find_element(By.XPATH, item + "/p").text
        assert driver.find_element(By.XPATH, item + "//li[@class='right']").text == "Saturn"
        shoot("review")

        # Without the operator's token the approval is refused, and the question still waits.
        driver.find_element(By.XPATH, item + "//button[@class='approve']").click()
        desktop.wait_until(lambda: shown(driver, "#notice").startswith("Refused: log in with the operator's token"),
                           10, "the refusal")
        assert driver.find_elements(By.XPATH, item)
        assert "approved" not in server_log()

        # Logged in, a click approves it, with a category.
        driver.find_element(By.ID, "token").send_keys(token)
        driver.find_element(By.CSS_SELECTOR, "#login button").click()
        desktop.wait_until(lambda: shown(driver, "#notice") == "Logged in as the operator.", 10, "the login")
        Select(driver.find_element(By.XPATH, item + "//select")).select_by_visible_text("Geography")
        driver.find_element(By.XPATH, item + "//button[@class='approve']").click()
        desktop.wait_until(lambda: re.match(r"Done: question \d+ approved as GEO", shown(driver, "#notice")), 10,
                           "the approval")
        desktop.wait_until(lambda: not driver.find_elements(By.XPATH, item), 10, "the review without it")
        assert token not in server_log()

        # The next game plays it.
        driver.get(PAGE + "#live")
        desktop.wait_until(lambda: shown(driver, "#live-text") == SUBMITTED, 60, "the approved question played")
        step("played: " + SUBMITTED)

        # Retired from the bank view, a question is no longer drawn.
        driver.get(PAGE + "#bank")
        retired = BANK["HIS"]
        row = "//table[@id='bank-questions']//tr[td[text()='%s']]" % retired
        desktop.wait_until(lambda: driver.find_elements(By.XPATH, row), 15, "the question in the bank")
        desktop.wait_until(lambda: driver.find_elements(By.CSS_SELECTOR, "#bank-plot circle"), 10, "the plot's dots")
        shoot("bank")
        driver.find_element(By.XPATH, row + "//button[@class='retire']").click()
        desktop.wait_until(lambda: re.match(r"Done: question \d+ retired", shown(driver, "#notice")), 10,
                           "the retirement")
        desktop.wait_until(lambda: driver.find_element(By.XPATH, row + "/td[last()]").text == "retired", 10,
                           "the question marked retired")
        driver.get(PAGE + "#live")
        desktop.wait_until(lambda: playing(driver), 30, "a question under way")
        after = playing(driver)[0] + 1  # the first game drawn after the retirement
        seen = set()
        deadline = time.monotonic() + 90
        while not (playing(driver) or (0, 0))[0] > after:  # until the game after it begins
            now = playing(driver)
            if now and now[0] == after:
                seen.add(shown(driver, "#live-text"))
            assert time.monotonic() < deadline, "timed out watching game %d: %s" % (after, seen)
            time.sleep(0.2)
        seen.discard("")
        step("game %d played: %s" % (after, sorted(seen)))
        assert retired not in seen, seen
        assert seen == {BANK["GEO"], BANK["SPO"], SUBMITTED}, seen

        driver.get(PAGE + "#hall")
        desktop.wait_until(lambda: "Bot" in shown(driver, "#hall-today tbody"), 15, "the opponent in the hall of fame")
        shoot("hall")
        print("PASS: the operator's page in a browser")
    finally:
        if driver:
            driver.quit()
        for process in processes:
            process.terminate()
        for process in processes:
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        if os.environ.get("VANTIX_KEEP"):
            print("kept", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
