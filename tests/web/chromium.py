"""Debian's chromium, headless, driven through chromium-driver by Selenium: started one way
for the web page's tests and its benchmark. The flags keep it off the network (this machine's
network is closed, and chromium reaches for it at every start otherwise) and in a profile of
its own; its sandbox refuses to run as root, so only then is it turned off.
"""

import os
import shutil

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start_chromium(profile, console=False):
    """A new chromium in the folder `profile`, its window 1024x768; with console, the page's
    console kept for the caller to read."""
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + profile, "--window-size=1024,768"):
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if console:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
