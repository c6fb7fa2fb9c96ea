#!/usr/bin/env python3
"""The structure check on small trees made for it: each fault it exists for is found and named."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-structure.py")


class StructureCheckFindsFaults(unittest.TestCase):
    def run_check(self, files, links="vorlane_core nlohmann_json::nlohmann_json\n", records=("vorlane_core",),
                  pure=()):
        with tempfile.TemporaryDirectory() as root:
            src = os.path.join(root, "src")
            for name, text in files.items():
                path = os.path.join(src, name)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as out:
                    out.write(text)
            graph = os.path.join(root, "links.txt")
            with open(graph, "w", encoding="utf-8") as out:
                out.write(links)
            done = subprocess.run([sys.executable, CHECK, "--src", src, "--links", graph, "--records", *records,
                                   "--pure", *pure],
                                  capture_output=True, text=True, check=False)
            return done.returncode, done.stdout

    def test_a_sound_tree_passes(self):
        code, out = self.run_check({
            "Core/CMakeLists.txt": "", "Core/Geometry.h": "#include <vector>\n",
            "Platform/CMakeLists.txt": "", "Platform/Files.cpp": "#include <unistd.h>\n#include \"Core/Geometry.h\"\n",
            "Project/CMakeLists.txt": "", "Project/Managers/Store.cpp": "#include \"Platform/Files.h\"\n",
            "Platform/Files.h": "#include \"Core/Geometry.h\"\n",
        })
        self.assertEqual(code, 0, out)

    def test_platform_only_headers_outside_platform_are_named_with_their_path(self):
        code, out = self.run_check({
            "Platform/CMakeLists.txt": "", "Platform/Bridge.h": "#include <opencv2/core/mat.hpp>\n",
            "Render/CMakeLists.txt": "",
            "Render/Direct.cpp": "#include <libavcodec/avcodec.h>\n#include <sys/stat.h>\n#include <pulse/pulseaudio.h>\n",
            "Render/Through.h": "// a header\n#include \"Platform/Bridge.h\"\n",
        })
        self.assertEqual(code, 1)
        for expected in ("FFmpeg outside Platform: Render/Direct.cpp:1 <libavcodec/avcodec.h>",
                         "POSIX files outside Platform: Render/Direct.cpp:2 <sys/stat.h>",
                         "PulseAudio outside Platform: Render/Direct.cpp:3",
                         "OpenCV outside Platform: Render/Through.h:2 -> Platform/Bridge.h:1 <opencv2/core/mat.hpp>"):
            self.assertIn(expected, out)

    def test_a_cycle_between_target_folders_is_named_step_by_step(self):
        code, out = self.run_check({
            "Timeline/CMakeLists.txt": "", "Timeline/Track.h": "#include \"Project/Options.h\"\n",
            "Project/CMakeLists.txt": "", "Project/Options.h": "#include \"Project/Sub/Deep.h\"\n",
            "Project/Sub/Deep.h": "\n#include \"Timeline/Track.h\"\n",
            # Sub-folders without a target of their own belong to their folder's target: no cycle here.
            "Generators/CMakeLists.txt": "", "Generators/A/One.h": "#include \"Generators/B/Two.h\"\n",
            "Generators/B/Two.h": "#include \"Generators/A/One.h\"\n",
        })
        self.assertEqual(code, 1)
        self.assertIn("include cycle between Project, Timeline: Project -> Timeline (Project/Sub/Deep.h:2); "
                      "Timeline -> Project (Timeline/Track.h:1)", out)
        self.assertNotIn("Generators", out)

    def test_a_records_target_that_reaches_qt_is_named_with_the_links_between(self):
        links = ("vorlane_core nlohmann_json::nlohmann_json\n"
                 "vorlane_timeline vorlane_core vorlane_helpers\n"
                 "vorlane_helpers Qt6::Core\n"
                 "Qt6::Core Qt6::Platform\n")
        code, out = self.run_check({"Core/CMakeLists.txt": ""}, links, ("vorlane_core", "vorlane_timeline"))
        self.assertEqual(code, 1)
        self.assertIn("records' target links Qt6::Core: vorlane_timeline -> vorlane_helpers -> Qt6::Core", out)
        self.assertNotIn("Qt6::Platform", out)   # only the first forbidden target on a path
        self.assertNotIn("vorlane_core ->", out)

    def test_frame_composition_that_reaches_qt_gui_through_imaging_is_named(self):
        links = ("vorlane_core nlohmann_json::nlohmann_json\n"
                 "vorlane_render vorlane_core vorlane_platform_imaging\n"
                 "vorlane_platform_imaging vorlane_core OpenCV46::OpenCV Qt6::Gui\n")
        code, out = self.run_check({"Core/CMakeLists.txt": ""}, links, pure=("vorlane_render",))
        self.assertEqual(code, 1)
        self.assertIn("frame composition's target links Qt6::Gui: vorlane_render -> vorlane_platform_imaging -> Qt6::Gui",
                      out)
        self.assertNotIn("OpenCV", out)   # its image library is allowed

    def test_each_rule_of_the_allowed_edges_is_named_where_a_file_breaks_it(self):
        files = {
            "Core/CMakeLists.txt": "", "Core/Async/CMakeLists.txt": "", "Core/Text.h": "\n",
            "Models/CMakeLists.txt": "", "Models/Record.h": "#include \"Core/Text.h\"\n",
            "Timeline/CMakeLists.txt": "", "Timeline/Track.h": "#include \"Core/Text.h\"\n",
            "Render/CMakeLists.txt": "", "Render/Preview/Engine.h": "#include \"Models/Record.h\"\n",
            "ViewModels/CMakeLists.txt": "", "ViewModels/Editor/EditorViewModel.h": "#include \"Render/Preview/Engine.h\"\n",
            "Views/CMakeLists.txt": "", "Views/Editor/EditorView.cpp": "#include \"ViewModels/Editor/EditorViewModel.h\"\n",
        }
        code, out = self.run_check(files)
        self.assertEqual(code, 0, out)   # every edge above is in the table

        broken = dict(files)
        # Core reaching up, from the kit too.
        broken["Core/Async/Queue.h"] = "#include \"Core/Text.h\"\n#include \"Timeline/Track.h\"\n"
        # A widget including an engine, directly.
        broken["Views/Editor/PreviewPane.cpp"] = "#include \"Render/Preview/Engine.h\"\n"
        # An edge the table does not have: a record including an engine.
        broken["Timeline/Bad.h"] = "\n#include \"Render/Preview/Engine.h\"\n"
        # A folder the table does not know.
        broken["Gadgets/CMakeLists.txt"] = ""
        broken["Gadgets/Gadget.h"] = "#include \"Core/Text.h\"\n"
        code, out = self.run_check(broken)
        self.assertEqual(code, 1)
        for expected in ("Core reaches up: Core/Async/Queue.h:2 includes Timeline/Track.h",
                         "a widget includes an engine or a store: Views/Editor/PreviewPane.cpp:1 includes "
                         "Render/Preview/Engine.h",
                         "edge Timeline -> Render/Preview is not in the allowed-edges table (Timeline/Bad.h:2 includes "
                         "Render/Preview/Engine.h)",
                         "folder Gadgets is not in the allowed-edges table (Gadgets/Gadget.h:1 includes Core/Text.h)"):
            self.assertIn(expected, out)
        self.assertNotIn("Queue.h:1", out)   # Core/Async may include Core
        self.assertEqual(out.count("\n"), 5, out)   # the four faults and the summary


if __name__ == "__main__":
    unittest.main()
