#!/usr/bin/env python3
"""A private CUPS print server with PDF printers, for tests and measurements of printing.

    print_queue.py run FOLDER [--collect DIR] -- COMMAND...
        starts the server in FOLDER, runs COMMAND with CUPS_SERVER naming it, stops the server, and
        exits with COMMAND's status; with --collect, first waits for the jobs to end and copies the
        PDF files into DIR (emptied first), naming each on standard error

Debian's cupsd runs with a configuration, spool, cache and log of its own under a new folder, and
listens on a socket there only (no network port, nothing shared with a system CUPS). Its printers
use the cups-pdf backend (printer-driver-cups-pdf), which writes every job as a PDF file into the
folder's `pdf/`, named after the job's title. cups-pdf reads its settings from /etc/cups only, so
cupsd runs in a mount namespace of its own in which the folder's `etc/` is /etc/cups. That needs
root (or sudo), as the Wine 10 tree does.

Printers, all of 600 dpi:
    LumetraPDF      the default; A4
    LumetraLetter   Letter, whose sheet is a whole number of pixels (5100 x 6600)
    LumetraRefuses  A4, refusing every job (cupsreject)

Wine's programs (both lanes) find the server through CUPS_SERVER, which libcups reads, and list its
printers as their own on the first start in a prefix.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PRINTER = "LumetraPDF"
LETTER_PRINTER = "LumetraLetter"
REFUSING_PRINTER = "LumetraRefuses"
# Name and sheet of each printer.
PRINTERS = ((PRINTER, "A4"), (LETTER_PRINTER, "Letter"), (REFUSING_PRINTER, "A4"))
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"
CUPSD = "/usr/sbin/cupsd"


def as_root(command):
    return command if os.geteuid() == 0 else ["sudo", "--preserve-env"] + command


class PrintQueue:
    """The server, started by start() and ended by stop(); usable as a context manager. The folder
    should be short: the socket's path must fit in 108 bytes."""

    def __init__(self, folder=None):
        self.folder = folder or tempfile.mkdtemp(prefix="lumetra-cups-")
        self.socket = os.path.join(self.folder, "cups.sock")
        self.pdf = os.path.join(self.folder, "pdf")
        self.log = os.path.join(self.folder, "log")
        self.process = None

    def environment(self, base=None):
        """The environment in which libcups talks to this server."""
        return dict(base if base is not None else os.environ, CUPS_SERVER=self.socket)

    def _write(self, name, text):
        with open(os.path.join(self.folder, "etc", name), "w") as out:
            out.write(text)

    def start(self):
        folder = self.folder
        for sub in ("etc", "etc/ppd", "spool", "spool/tmp", "cache", "run", "log", "pdf", "pdf-spool"):
            os.makedirs(os.path.join(folder, sub), exist_ok=True)
        # The server's filters run as lp, and cups-pdf writes as the job's owner.
        for sub in ("", "etc", "spool", "spool/tmp", "cache", "run", "log", "pdf", "pdf-spool"):
            os.chmod(os.path.join(folder, sub), 0o777 if sub in ("spool/tmp", "pdf", "pdf-spool") else 0o755)
        self._write("cups-files.conf", "\n".join([
            "ServerRoot %s/etc" % folder, "RequestRoot %s/spool" % folder, "TempDir %s/spool/tmp" % folder,
            "CacheDir %s/cache" % folder, "StateDir %s/run" % folder, "ErrorLog %s/log/error_log" % folder,
            "AccessLog %s/log/access_log" % folder, "PageLog %s/log/page_log" % folder,
            "SystemGroup root", "User lp", "Group lp", ""]))
        self._write("cupsd.conf", "\n".join([
            "Listen %s" % self.socket, "LogLevel info", "Browsing No", "WebInterface No",
            "<Location />", "  Order allow,deny", "  Allow all", "</Location>",
            "<Policy default>", "  <Limit All>", "    Order deny,allow", "  </Limit>", "</Policy>", ""]))
        # Images stay as they are (lossless, not resampled), so that the page can be compared with
        # the drawing pixel for pixel.
        self._write("cups-pdf.conf", "\n".join([
            "Out %s/pdf" % folder, "Spool %s/pdf-spool" % folder, "AnonDirName %s/pdf" % folder,
            "GSTmp %s/pdf-spool" % folder, "Grp root", "Log %s/log" % folder, "LogType 1", "TitlePref 1",
            "Label 2",
            "GSCall %s -q -dCompatibilityLevel=%s -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pdfwrite "
            "-sOutputFile=\"%s\" -dPDFSETTINGS=/default -dAutoRotatePages=/None -dAutoFilterColorImages=false "
            "-dColorImageFilter=/FlateEncode -dDownsampleColorImages=false -c -f %s", ""]))
        script = 'mount --bind "$1" /etc/cups && exec "$2" -f -c "$1/cupsd.conf" -s "$1/cups-files.conf"'
        with open(os.path.join(self.log, "cupsd.out"), "w") as out:
            self.process = subprocess.Popen(
                as_root(["unshare", "--mount", "--propagation", "private", "--", "bash", "-c", script, "cupsd",
                         os.path.join(folder, "etc"), CUPSD]),
                stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        for _ in range(200):
            if os.path.exists(self.socket):
                break
            if self.process.poll() is not None:
                raise RuntimeError("cupsd ended at once; see %s" % self.log)
            time.sleep(0.05)
        else:
            raise RuntimeError("cupsd did not open its socket")
        # A printer of 600 dpi only: Wine's printer driver asks for 300 dpi unless the user picks
        # another resolution, and takes the printer's default when the printer has no 300.
        ppd = os.path.join(folder, "pdf-600dpi.ppd")
        with open(PPD) as source, open(ppd, "w") as out:
            for line in source:
                if line.startswith("*Resolution ") and not line.startswith("*Resolution 600dpi"):
                    continue
                out.write("*DefaultResolution: 600dpi\n" if line.startswith("*DefaultResolution:") else line)
        for name, sheet in PRINTERS:
            self.admin(["lpadmin", "-p", name, "-E", "-v", "cups-pdf:/", "-P", ppd, "-o", "PageSize=" + sheet])
        self.admin(["lpadmin", "-d", PRINTER])
        self.admin(["cupsreject", REFUSING_PRINTER])
        return self

    def admin(self, command):
        """A CUPS client command against this server."""
        subprocess.run(command[:1] + ["-h", self.socket] + command[1:], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.environment())

    def jobs_pending(self):
        result = subprocess.run(["lpstat", "-h", self.socket, "-o"], capture_output=True, text=True,
                                env=self.environment())
        return result.stdout.strip() != ""

    def pdf_files(self):
        return sorted(os.path.join(self.pdf, name) for name in os.listdir(self.pdf) if name.endswith(".pdf"))

    def wait_for_jobs(self, timeout=120):
        """Waits until the server has no job left; false if some is still there after timeout s."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if not self.jobs_pending():
                return True
            time.sleep(0.2)
        return False

    def stop(self):
        if self.process and self.process.poll() is None:
            # cupsd runs as root: the signal goes through the same door it came in by.
            subprocess.run(as_root(["kill", "-TERM", str(self.process.pid)]), stderr=subprocess.DEVNULL)
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                subprocess.run(as_root(["kill", "-KILL", str(self.process.pid)]), stderr=subprocess.DEVNULL)
                self.process.wait(timeout=20)
        self.process = None

    def remove(self):
        subprocess.run(as_root(["rm", "-rf", self.folder]), stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exception):
        self.stop()


def main():
    arguments = sys.argv[1:]
    collect = None
    if len(arguments) >= 4 and arguments[0] == "run" and arguments[2] == "--collect":
        collect = arguments[3]
        del arguments[2:4]
    if len(arguments) < 4 or arguments[0] != "run" or arguments[2] != "--":
        sys.stderr.write(__doc__)
        return 2
    folder = arguments[1]
    os.makedirs(folder, exist_ok=True)
    with PrintQueue(folder) as queue:
        try:
            status = subprocess.run(arguments[3:], env=queue.environment()).returncode
        except KeyboardInterrupt:
            return 130
        if collect:
            if not queue.wait_for_jobs():
                sys.stderr.write("print_queue: jobs still waiting after two minutes\n")
            shutil.rmtree(collect, ignore_errors=True)
            os.makedirs(collect)
            for pdf in queue.pdf_files():
                target = os.path.join(collect, os.path.basename(pdf))
                shutil.copyfile(pdf, target)
                sys.stderr.write("== printed %s\n" % target)
        return status


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
