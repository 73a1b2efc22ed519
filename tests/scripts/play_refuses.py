"""scripts/play starts nothing, and says why and how to fix it, when it has no display or
cannot make its private network namespace."""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "e2e"))
import desktop  # noqa: E402


def play(source_dir, environment, *arguments):
    return subprocess.run([os.path.join(source_dir, "scripts", "play")] + list(arguments), env=environment,
                          capture_output=True, text=True, timeout=60)


def main(source_dir):
    desktop.enter_private_network()
    work = tempfile.mkdtemp(prefix="vantix-play-")
    state = os.path.join(work, "state")
    base = dict(os.environ, VANTIX_STATE=state)
    base.pop("DISPLAY", None)

    no_display = play(source_dir, base)
    assert no_display.returncode == 1, no_display
    assert "scripts/play needs a display, and DISPLAY is not set" in no_display.stderr, no_display.stderr

    # An unshare that fails as it does where user namespaces are not allowed.
    fake_bin = os.path.join(work, "bin")
    os.mkdir(fake_bin)
    with open(os.path.join(fake_bin, "unshare"), "w") as f:
        f.write("#!/bin/sh\necho 'unshare: unshare failed: Operation not permitted' >&2\nexit 1\n")
    os.chmod(os.path.join(fake_bin, "unshare"), 0o755)
    no_namespace = play(source_dir, dict(base, DISPLAY=":0", PATH=fake_bin + ":" + os.environ["PATH"]))
    assert no_namespace.returncode == 1, no_namespace
    for text in ("none could be made here:\n  unshare: unshare failed: Operation not permitted",
                 "Run it as root", "kernel.unprivileged_userns_clone=1"):
        assert text in no_namespace.stderr, no_namespace.stderr

    bad_option = play(source_dir, base, "--bots", "many")
    assert bad_option.returncode == 2 and "--bots takes a number from 0 to 1000" in bad_option.stderr, bad_option

    assert not os.path.exists(state), "nothing may start: " + str(os.listdir(state))
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
