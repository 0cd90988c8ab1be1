"""The texts Halvane shows, as its sources spell them, read by the script that gives them to the
C++ tests (tests/support/program_texts.py): TEXT["TEXT_HELP_CAPTION"], formatted("TEXT_WINDOW_ITEM", title, 95, "")."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from program_texts import formatted, texts  # noqa: E402

TEXT = texts()
