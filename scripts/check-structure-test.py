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

    def test_a_widget_that_reaches_an_engine_or_the_state_through_an_app_header_is_named_with_the_chain(self):
        files = {
            "Core/CMakeLists.txt": "", "Core/Text.h": "\n",
            "Platform/CMakeLists.txt": "", "Platform/Imaging/Image.h": "\n", "Platform/Log.h": "\n",
            "Platform/UserDefaults.h": "\n",
            "Take/Capture/CMakeLists.txt": "", "Take/Capture/Engine.h": "#include \"Core/Text.h\"\n",
            "App/CMakeLists.txt": "",
            # App's headers a widget may take: Qt Core state over records and images.
            "App/Studio/StudioModel.h": "#include \"Core/Text.h\"\n#include \"Platform/Imaging/Image.h\"\n",
            "App/CaptureFlow/Choices.h": "#include \"App/Studio/StudioModel.h\"\n",
            "Views/CMakeLists.txt": "",
            "Views/Studio/StudioView.cpp": "#include \"App/CaptureFlow/Choices.h\"\n",
        }
        code, out = self.run_check(files)
        self.assertEqual(code, 0, out)

        broken = dict(files)
        # An engine two App headers down.
        broken["App/CaptureFlow/Coordinator.h"] = "#include \"App/CaptureFlow/Choices.h\"\n#include \"Take/Capture/Engine.h\"\n"
        broken["App/CaptureFlow/Flow.h"] = "#include \"App/CaptureFlow/Coordinator.h\"\n"
        broken["Views/Recording/Panel.cpp"] = "#include \"Core/Text.h\"\n#include \"App/CaptureFlow/Flow.h\"\n"
        # The application state itself, and the preferences and the log through an App header.
        broken["App/State/AppState.h"] = "#include \"Platform/UserDefaults.h\"\n"
        broken["App/Diagnostics/Exporter.h"] = "#include \"Platform/Log.h\"\n"
        broken["Views/MenuBar/Menus.h"] = "#include \"App/State/AppState.h\"\n#include \"App/Diagnostics/Exporter.h\"\n"
        code, out = self.run_check(broken)
        self.assertEqual(code, 1)
        for expected in ("a widget reaches an engine or a store: Views/Recording/Panel.cpp:2 -> App/CaptureFlow/Flow.h:1 -> "
                         "App/CaptureFlow/Coordinator.h:2 -> Take/Capture/Engine.h",
                         "a widget reaches the application state: Views/MenuBar/Menus.h:1 -> App/State/AppState.h",
                         "a widget reaches Platform beyond imaging: Views/MenuBar/Menus.h:2 -> App/Diagnostics/Exporter.h:1 -> "
                         "Platform/Log.h"):
            self.assertIn(expected, out)
        # The state is named once, not again for the preferences behind it.
        self.assertNotIn("the user defaults", out)
        self.assertEqual(out.count("\n"), 4, out)   # the three faults and the summary

    def test_only_the_composition_root_calls_a_shared_instance(self):
        files = {
            "Core/CMakeLists.txt": "", "Core/Text.h": "\n",
            "Shell/CMakeLists.txt": "",
            "Shell/main.cpp": "void run() { auto& p = ProjectManager::shared(); auto& d = UserDefaults::standard(); }\n",
            "Project/CMakeLists.txt": "",
            # The accessor's own definition, a mention in a comment and a token that is no instance.
            "Project/Managers/ProjectManager.cpp": "ProjectManager& ProjectManager::shared() {\n"
                                                   "    // made on first use, like PackageManager::shared()\n}\n",
            "DesignSystem/CMakeLists.txt": "",
            "DesignSystem/Motion.cpp": "const auto& spec = AnimationTokens::standard();\n",
        }
        code, out = self.run_check(files)
        self.assertEqual(code, 0, out)

        broken = dict(files)
        broken["App/CMakeLists.txt"] = ""
        broken["App/State/AppState.cpp"] = "#include \"Core/Text.h\"\n\nauto* s = &EditorSession::shared();\n"
        broken["Views/CMakeLists.txt"] = ""
        broken["Views/Recording/Panel.cpp"] = "/* UserDefaults::standard() below */\nauto& d = UserDefaults::standard ();\n"
        code, out = self.run_check(broken)
        self.assertEqual(code, 1)
        for expected in ("a shared instance outside Shell: App/State/AppState.cpp:3 calls EditorSession::shared()",
                         "a shared instance outside Shell: Views/Recording/Panel.cpp:2 calls UserDefaults::standard()"):
            self.assertIn(expected, out)
        self.assertEqual(out.count("\n"), 3, out)   # the two faults and the summary


if __name__ == "__main__":
    unittest.main()
