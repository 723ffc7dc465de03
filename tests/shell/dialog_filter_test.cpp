// The pickers' filters as GTK applies them: extensions match in any letter case, and only as extensions.
#include <gtest/gtest.h>

#include "file_picker.hpp"

using vp::shell::dialog::Filter;
using vp::shell::dialog::filter_shows;

// The cases show how filter_shows matches names. A leading dot in an extension is ignored. A
// multi-part extension such as "tar.gz" must match whole, and "*" admits any name. "setupexe" and
// a bare "exe" fail because the extension has to follow a dot after some stem.
TEST(PickerFilter, ShowsFilesOfTheFiltersExtensionsInAnyLetterCase) {
  const Filter installer{.name = "Velloran Planner installer", .extensions = {"exe"}};
  const Filter images{.name = "Images", .extensions = {"png", ".jpg", "tar.gz"}};
  const Filter any{.name = "All files", .extensions = {"*"}};
  struct Case {
    // A reference is enough because the three filters outlive the cases array.
    const Filter& filter;
    const char* name;
    bool shown;
  };
  const Case cases[] = {
      {installer, "setup.exe", true}, {installer, "SETUP.EXE", true},
      {installer, "setup.Exe", true}, {installer, "setup.exe.txt", false},
      {installer, "exe", false},      {installer, "setupexe", false},
      {images, "a.PNG", true},        {images, "b.jpg", true},
      {images, "c.Tar.GZ", true},     {images, "d.gz", false},
      {any, "anything", true},
  };
  for (const auto& c : cases) EXPECT_EQ(filter_shows(c.filter, c.name), c.shown) << c.name;
}
