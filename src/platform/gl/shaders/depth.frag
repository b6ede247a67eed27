// Shadow casters: the colour is never written.
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
