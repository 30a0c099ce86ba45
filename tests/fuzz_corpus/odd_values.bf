[general]
version = Boomforge v1.0 
[tone]
level =  500
phase=
envelope=0,100 12.5,33.3  1e9,-4 x,y 100
[Overtones]
Wave1=9
Method=
[Distortion]
Clipping=x