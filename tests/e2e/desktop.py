"""The finished programs as a person uses them: inside a private network namespace, under a
real X server (Xvfb), driven with xdotool, against a real FTP server for discovery.

Only the standard library and Debian's tools are used; run with /usr/bin/python3."""

import ctypes
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time

CLONE_NEWNET = 0x40000000
CLONE_NEWUSER = 0x10000000


def enter_private_network():
    """Moves this process into a new network namespace with only loopback, or fails."""
    libc = ctypes.CDLL(None, use_errno=True)
    uid, gid = os.getuid(), os.getgid()
    flags = CLONE_NEWNET if uid == 0 else CLONE_NEWNET | CLONE_NEWUSER
    if libc.unshare(flags) != 0:
        raise SystemExit("FATAL: no private network namespace could be made (errno %d); "
                         "these tests never run on the host network" % ctypes.get_errno())
    if uid != 0:
        for path, text in (("/proc/self/setgroups", "deny"), ("/proc/self/uid_map", "0 %d 1" % uid),
                           ("/proc/self/gid_map", "0 %d 1" % gid)):
            with open(path, "w") as f:
                f.write(text)
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True)


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def port_open(port, host="127.0.0.1"):
    try:
        socket.create_connection((host, port), timeout=0.2).close()
        return True
    except OSError:
        return False


class Image:
    """RGB pixels, read from a binary PPM or an uncompressed BMP of 4 or 8 bits with a colour table."""

    def __init__(self, width, height, pixel):
        self.width, self.height, self.pixel = width, height, pixel

    @staticmethod
    def from_ppm(data):
        fields, at = [], 0
        while len(fields) < 4:  # magic, width, height, maximum, separated by white space
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        width, height, body = int(fields[1]), int(fields[2]), data[at + 1:]
        return Image(width, height, lambda x, y: tuple(body[(y * width + x) * 3:(y * width + x) * 3 + 3]))

    @staticmethod
    def from_bmp(path):
        with open(path, "rb") as f:
            data = f.read()
        offset, = struct.unpack_from("<I", data, 10)
        width, height, _, bits, _, _, _, _, used = struct.unpack_from("<iiHHIIiiI", data, 18)
        colours = used or 1 << bits
        table = [tuple(reversed(data[54 + 4 * i:54 + 4 * i + 3])) for i in range(colours)]
        stride = (width * bits + 31) // 32 * 4

        def pixel(x, y):
            row = offset + (height - 1 - y) * stride
            if bits == 8:
                return table[data[row + x]]
            byte = data[row + x // 2]
            return table[byte >> 4 if x % 2 == 0 else byte & 0x0F]
        return Image(width, height, pixel)

    def count(self, left, top, right, bottom, colour):
        return sum(1 for y in range(top, bottom) for x in range(left, right) if self.pixel(x, y) == colour)

    def lines_of_text(self, left, top, right, bottom, darker_than=96):
        """How many separate bands of rows hold dark pixels: lines of dark text."""
        lines, inside = 0, False
        for y in range(top, bottom):
            dark = any(max(self.pixel(x, y)) < darker_than for x in range(left, right))
            lines += dark and not inside
            inside = dark
        return lines


class Desktop:
    """Xvfb, an FTP server that names the game server, and a folder to run the client in."""

    def __init__(self, source_dir, build_dir, server_address="127.0.0.1\n"):
        self.source_dir, self.build_dir = source_dir, build_dir
        self.work = tempfile.mkdtemp(prefix="vantix-e2e-")
        self.processes = []
        self.display = self.start_x_server()
        ftp_dir = os.path.join(self.work, "ftp")
        os.mkdir(ftp_dir)
        with open(os.path.join(ftp_dir, "server"), "w") as f:
            f.write(server_address)
        self.start(["/usr/bin/python3", "-m", "pyftpdlib", "-u", "dbranum", "-P", "Tb8kW4nq", "-p", "21",
                    "-d", ftp_dir], "ftp.log")
        wait_until(lambda: port_open(21), 15, "the FTP server")
        self.client_dir = os.path.join(self.work, "client")
        os.mkdir(self.client_dir)
        for name in os.listdir(os.path.join(source_dir, "data")):
            if name.endswith(".BMP"):
                shutil.copy(os.path.join(source_dir, "data", name), self.client_dir)

    def start_x_server(self):
        """Xvfb on a display number it picks itself, so that tests running side by side never
        share one; -noreset keeps it from resetting whenever its last client leaves."""
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.work, "xvfb.log"), "w")
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"],
                                stdout=log, stderr=subprocess.STDOUT, pass_fds=(write_end,))
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as reported:
            number = reported.readline().strip()
        if not number:
            raise AssertionError("no X server could be started: " + self.log("xvfb.log"))
        display = ":" + number
        os.environ["DISPLAY"] = display
        wait_until(lambda: subprocess.run(["xdpyinfo"], capture_output=True).returncode == 0, 15, "the X server")
        return display

    def start(self, command, log_name, cwd=None):
        log = open(os.path.join(self.work, log_name), "w")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, cwd=cwd or self.work)
        self.processes.append(process)
        return process

    def log(self, name):
        with open(os.path.join(self.work, name), errors="replace") as f:
            return f.read()

    def start_client(self):
        return self.start([os.path.join(self.build_dir, "vantix")], "client.log", cwd=self.client_dir)

    def window(self, title, seconds=15):
        """The X window id of a window with this exact title, once it is mapped and viewable."""
        def find():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                                   capture_output=True, text=True)
            return found.stdout.split()[-1] if found.stdout.split() else None
        return wait_until(find, seconds, "the window \"%s\"" % title)

    def focus(self, window):
        """Gives the window the keyboard focus once it can take it, and waits until it has it."""
        def focused():
            done = subprocess.run(["xdotool", "windowfocus", "--sync", window], capture_output=True)
            return done.returncode == 0
        wait_until(focused, 10, "the focus on window " + window)

    def type_into(self, window, text):
        self.focus(window)
        subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)

    def key(self, window, *keys):
        self.focus(window)
        subprocess.run(["xdotool", "key", "--delay", "30"] + list(keys), check=True)

    def log_in(self, name, password):
        """Fills in the login prompt as a person would and presses Enter."""
        prompt = self.window("Login to Trivia Server")
        self.type_into(prompt, name)
        self.key(prompt, "Tab")
        self.type_into(prompt, password)
        self.key(prompt, "Return")

    def register(self, clean_name, city, country, age):
        """Fills in the registration form, which starts on the login name that the login filled
        in, as a person would with Tab, choosing "F", and presses Enter."""
        form = self.window("Player Information")
        self.key(form, "Tab", "Tab")
        self.type_into(form, clean_name)
        self.key(form, "Tab")
        self.type_into(form, city)
        self.key(form, "Tab")
        self.type_into(form, country)
        self.key(form, "Tab", "Tab", "Tab", "Tab", "F", "Tab", "ctrl+a")
        self.type_into(form, age)
        self.key(form, "Return")

    def click(self, window, x, y):
        """A left click at a point of the window's client area."""
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", window, str(x), str(y), "click", "1"],
                       check=True)

    def capture(self, window):
        """What the window shows, as an Image."""
        shot = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
        return Image.from_ppm(shot)

    def screenshot(self, name):
        path = os.path.join(self.build_dir, name)
        subprocess.run(["import", "-window", "root", path], check=True)
        return path

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
