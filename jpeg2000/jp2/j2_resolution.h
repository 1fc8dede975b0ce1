// Capture and display resolutions of a JP2 header ("res "). They are kept;
// nothing in the decoder reads them.
#pragma once

class jp2_input_box;

class j2_resolution {
 public:
  void read(jp2_input_box& box);
  // An aspect ratio that was not given becomes 1.
  void finalize();

  float display_aspect = 0;
  float capture_aspect = 0;
  float display_resolution = 0;
  float capture_resolution = 0;

 private:
  void read_sub_box(jp2_input_box& box, bool capture);
};
