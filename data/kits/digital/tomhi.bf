[General]
Version=Boomforge v1.0
Comment=High tom: 260 Hz dropping to 170 Hz, a short tick
Tuning=0.00
Stretch=100.0
Filter=0
HighPass=0
FilterEnv=0,100 442000,100 442000,0 
[Tone]
On=1
Level=150
F1=260
F2=170
Droop=50
Phase=0
Envelope=0,100 2000,70 8000,30 15000,0 
[Noise]
On=1
Level=40
Slope=-20
Envelope=0,100 300,20 1500,0 
[Overtones]
On=0
Level=128
F1=200
Wave1=0
Track1=0
F2=125
Wave2=0
Track2=0
Filter=0
Method=0
Param=50
Envelope1=0,100 2500,20 6250,0 
Envelope2=0,100 2000,20 5000,0 
[NoiseBand]
On=1
Level=70
F=2600
dF=80
Envelope=0,100 400,0 
[NoiseBand2]
On=0
Level=128
F=3150
dF=50
Envelope=0,100 1000,20 2500,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
