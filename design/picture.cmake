# The part of the background picture that the window shows, in the picture's
# own pixels: Image1's rectangle clipped by Picture1's, both from the design's
# values (design/generate.cmake). Sets shown_left, shown_top, shown_width and
# shown_height for a front end that ships only that part.
list(GET design_Picture1_rect 2 panel_width)
list(GET design_Picture1_rect 3 panel_height)
list(GET design_Image1_rect 0 image_left)
list(GET design_Image1_rect 1 image_top)
math(EXPR shown_left "-(${image_left}) / ${design_twipsPerPixel}")
math(EXPR shown_top "-(${image_top}) / ${design_twipsPerPixel}")
math(EXPR shown_width "${panel_width} / ${design_twipsPerPixel}")
math(EXPR shown_height "${panel_height} / ${design_twipsPerPixel}")
